#include "service/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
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

// What the pages share, handed to the HTTP library's callbacks.
struct Site {
    Handlers* handlers = nullptr;
    std::string mount;
    std::string files_dir;
    // Requests that reached a page and are not answered yet.
    std::atomic<int> in_flight{0};
};

// One request on its way through a page. A report waits (its connection
// suspended) until the store's writer has committed it.
struct Exchange {
    std::mutex mu;
    bool answered = false;
    bool suspended = false;
    std::string body;
};

MHD_Result Send(MHD_Connection* c, unsigned status, const std::string& body) {
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    if (!body.empty()) MHD_add_response_header(response, "Content-Type", "text/plain");
    MHD_Result r = MHD_queue_response(c, status, response);
    MHD_destroy_response(response);
    return r;
}

std::string PeerAddress(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    char text[INET6_ADDRSTRLEN] = "";
    if (!info || !info->client_addr) return "";
    const sockaddr* sa = info->client_addr;
    if (sa->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof(text));
    } else if (sa->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text,
                  sizeof(text));
    }
    return text;
}

// A file below `dir` named by the rest of the URL path: every segment must be
// a plain name (no "", "." or ".."), and the file a regular one.
MHD_Result SendFile(MHD_Connection* c, const std::string& dir, std::string_view rest) {
    bool plain = !rest.empty();
    for (size_t start = 0; plain && start <= rest.size();) {
        size_t slash = std::min(rest.find('/', start), rest.size());
        std::string_view segment = rest.substr(start, slash - start);
        plain = !segment.empty() && segment != "." && segment != "..";
        start = slash + 1;
    }
    int fd = plain ? ::open((dir + "/" + std::string(rest)).c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return Send(c, MHD_HTTP_NOT_FOUND, "");
    }
    MHD_Response* response = MHD_create_response_from_fd(static_cast<size_t>(st.st_size), fd);
    if (!response) {
        ::close(fd);
        return MHD_NO;
    }
    MHD_add_response_header(response, "Content-Type", "application/octet-stream");
    MHD_Result r = MHD_queue_response(c, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return r;
}

MHD_Result OnRequest(void* cls, MHD_Connection* c, const char* url, const char* method,
                     const char* /*version*/, const char* /*upload_data*/, size_t* upload_size,
                     void** con_cls) {
    Site* site = static_cast<Site*>(cls);
    Exchange* ex = static_cast<Exchange*>(*con_cls);
    std::string_view m(method), path(url);
    if (!ex) {  // headers are in; the next call can answer
        if (m != MHD_HTTP_METHOD_GET && m != MHD_HTTP_METHOD_HEAD) {
            // Refused before any body is read; the connection then closes.
            return Send(c, MHD_HTTP_METHOD_NOT_ALLOWED, "");
        }
        *con_cls = ex = new Exchange;
        ++site->in_flight;
        return MHD_YES;
    }
    if (*upload_size != 0) {  // a GET has no body: whatever comes is dropped
        *upload_size = 0;
        return MHD_YES;
    }
    {
        std::lock_guard<std::mutex> lock(ex->mu);
        if (ex->answered) return Send(c, MHD_HTTP_OK, ex->body);
    }
    bool report = path == "/client/reportlog";
    if (report || path == "/client/queryversion") {
        const char* v = nullptr;
        size_t n = 0;
        std::string value;
        if (MHD_lookup_connection_value_n(c, MHD_GET_ARGUMENT_KIND, "v_", 2, &v, &n) == MHD_YES &&
            v) {
            value.assign(v, n);
        }
        if (value.size() > kMaxRequestValue) {
            return Send(c, MHD_HTTP_OK, site->handlers->Oversized());
        }
        if (!report) return Send(c, MHD_HTTP_OK, site->handlers->QueryVersion(value));
        site->handlers->Report(value, PeerAddress(c), [ex, c](std::string body) {
            std::lock_guard<std::mutex> lock(ex->mu);
            ex->body = std::move(body);
            ex->answered = true;
            if (ex->suspended) MHD_resume_connection(c);
        });
        std::lock_guard<std::mutex> lock(ex->mu);
        if (ex->answered) return Send(c, MHD_HTTP_OK, ex->body);
        // Answered when the writer resumes the connection after the commit.
        ex->suspended = true;
        MHD_suspend_connection(c);
        return MHD_YES;
    }
    if (!site->files_dir.empty() && path.starts_with(site->mount)) {
        return SendFile(c, site->files_dir, path.substr(site->mount.size()));
    }
    return Send(c, MHD_HTTP_NOT_FOUND, "");
}

void OnCompleted(void* cls, MHD_Connection*, void** con_cls, MHD_RequestTerminationCode) {
    auto* ex = static_cast<Exchange*>(*con_cls);
    if (!ex) return;
    delete ex;
    *con_cls = nullptr;
    --static_cast<Site*>(cls)->in_flight;
}

// A listening TCP socket on host:port (port 0: any free one); sets *port to
// the one bound.
Status Listen(const std::string& host, int* port, int* fd_out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string where = host + ":" + std::to_string(*port);
    if (getaddrinfo(host.c_str(), std::to_string(*port).c_str(), &hints, &found) != 0) {
        return Status::InvalidArgument("cannot resolve " + host);
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return Status::IOError("cannot listen on " + where + ": " + std::strerror(errno));
    sockaddr_storage bound{};
    socklen_t len = sizeof(bound);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    *port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    *fd_out = fd;
    return Status::Ok();
}

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return in.good() || in.eof();
}

}  // namespace

Status Serve(const ServeOptions& options) {
    // A client that goes away must not end the service.
    signal(SIGPIPE, SIG_IGN);
    ServiceKey key;
    Status s = key.LoadFile(options.rsa_key);
    if (!s.ok()) return s;
    Manifest manifest;
    s = LoadManifest(options.manifest, &manifest);
    if (!s.ok()) return s;
    const bool tls = !options.tls_cert.empty();
    std::string cert, tls_key;
    if (tls && (!ReadText(options.tls_cert, &cert) || cert.empty())) {
        return Status::NotFound("cannot read " + options.tls_cert);
    }
    if (tls && (!ReadText(options.tls_key, &tls_key) || tls_key.empty())) {
        return Status::NotFound("cannot read " + options.tls_key);
    }
    if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
        return Status::IOError("this libmicrohttpd has no TLS");
    }
    if (!options.files_dir.empty()) {
        struct stat st;
        if (::stat(options.files_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return Status::NotFound("files directory not found: " + options.files_dir);
        }
    }
    ReportStore store;
    s = store.Open(options.db);
    if (!s.ok()) return s;
    Handlers handlers(&key, &store, options.manifest);
    Site site;
    site.handlers = &handlers;
    site.mount = FilesMountPoint(options.manifest);
    site.files_dir = options.files_dir;

    int port = options.port, listen_fd = -1;
    s = Listen(options.host, &port, &listen_fd);
    if (!s.ok()) return s;

    // SIGINT and SIGTERM are taken by sigwait below; blocked before the
    // server's threads exist, so they reach only this thread.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // An event loop per thread: a slow or idle client costs a socket and
    // its buffer, never a thread.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (tls) flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> items = {
        {MHD_OPTION_LISTEN_SOCKET, listen_fd, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, threads, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, options.max_connections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.max_per_address, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, options.idle_timeout_s, nullptr},
        // Refuse what is not plainly HTTP/1.x (a missing Host header included).
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&OnCompleted), &site},
    };
    if (tls) {
        items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, cert.data()});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, tls_key.data()});
    }
    items.push_back({MHD_OPTION_END, 0, nullptr});
    MHD_Daemon* daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, &site,
                                          MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
    if (!daemon) {
        ::close(listen_fd);
        return Status::IOError(tls ? "cannot start the server (check the TLS certificate and key)"
                                   : "cannot start the server");
    }
    std::string shown =
        options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::printf("files served under %s\n", site.mount.c_str());
    std::printf("listening on %s://%s:%d\n", tls ? "https" : "http", shown.c_str(), port);
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    // Stop accepting, let what is in flight finish, then end every connection.
    // The listening socket is closed only after the daemon has stopped: its
    // event-loop threads take it out of their polling sets themselves, and a
    // socket closed under them makes the library abort.
    int quiesced = MHD_quiesce_daemon(daemon);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    while (site.in_flight > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    store.Close();  // commits what is queued and resumes its connections
    MHD_stop_daemon(daemon);
    if (quiesced >= 0) ::close(quiesced);
    std::fprintf(stderr, "corvex-service: stopped; refused requests: %s\n",
                 handlers.refusals().Describe().c_str());
    return Status::Ok();
}

}  // namespace service
