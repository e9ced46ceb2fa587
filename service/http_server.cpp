#include "service/http_server.h"

#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "service/handlers.h"
#include "service/manifest.h"
#include "service/request_codec.h"

namespace service {

using platform::Status;

namespace {

// Where the files are served: the manifest's base path, "/files/" by default.
std::string FilesMountPoint(const std::string& manifest_path) {
    Manifest manifest;
    std::string path;
    if (LoadManifest(manifest_path, &manifest).ok()) path = UrlPath(manifest.baseurl);
    if (path.empty() || path == "/") path = "/files/";
    if (path.back() != '/') path += '/';
    return path;
}

}  // namespace

Status Serve(const ServeOptions& options) {
    // A client that goes away must not end the service.
    signal(SIGPIPE, SIG_IGN);
    ServiceKey key;
    Status s = key.LoadFile(options.rsa_key);
    if (!s.ok()) return s;
    ReportStore store;
    s = store.Open(options.db);
    if (!s.ok()) return s;
    Manifest manifest;
    s = LoadManifest(options.manifest, &manifest);
    if (!s.ok()) return s;
    Handlers handlers(&key, &store, options.manifest);

    httplib::Server server;
    server.set_payload_max_length(4096);
    auto page = [](auto handle) {
        return [handle](const httplib::Request& req, httplib::Response& res) {
            const std::string value = req.get_param_value("v_");
            res.set_content(value.size() > kMaxRequestValue ? std::string(kFailedAnswer)
                                                            : handle(value, req.remote_addr),
                            "text/plain");
        };
    };
    server.Get("/client/reportlog", page([&](const std::string& v, const std::string& peer) {
                   return handlers.Report(v, peer);
               }));
    server.Get("/client/queryversion", page([&](const std::string& v, const std::string&) {
                   return handlers.QueryVersion(v);
               }));
    std::string mount = FilesMountPoint(options.manifest);
    if (!options.files_dir.empty() && !server.set_mount_point(mount, options.files_dir)) {
        return Status::NotFound("files directory not found: " + options.files_dir);
    }

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
        if (port <= 0) return Status::IOError("cannot listen on " + options.host);
    } else if (!server.bind_to_port(options.host, port)) {
        return Status::IOError("cannot listen on " + options.host + ":" + std::to_string(port));
    }

    // SIGINT and SIGTERM stop the server from a thread of their own; they are
    // blocked here before any other thread exists, so they reach only it.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::atomic<bool> signalled{false};
    std::thread stopper([&server, &stop_signals, &signalled] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        if (sig != SIGUSR1) signalled = true;
        server.stop();
    });

    std::printf("files served under %s\n", mount.c_str());
    std::printf("listening on http://%s:%d\n", options.host.c_str(), port);
    std::fflush(stdout);
    bool ok = server.listen_after_bind();
    // Wake the stopper when the server ended for a reason of its own.
    pthread_kill(stopper.native_handle(), SIGUSR1);
    stopper.join();
    return ok || signalled ? Status::Ok() : Status::IOError("server stopped on an error");
}

}  // namespace service
