#include "service/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <signal.h>
#include <sys/resource.h>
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
#include <vector>

#include "service/connection_gate.h"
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

using Clock = std::chrono::steady_clock;

// How long a report may wait for the database before it is answered
// FAILED (the client sends it again later).
constexpr auto kReportWait = std::chrono::seconds(5);

struct Site;

// One request on its way through a page, shared by the connection and, for
// a report, by the store's callback. A report waits (its connection
// suspended) until the store's writer has committed it, or until its time
// is up.
struct Exchange {
    Site* site = nullptr;
    MHD_Connection* connection = nullptr;
    std::mutex mu;
    bool head_seen = false;   // the first call for this request came
    bool bad_path = false;    // the path holds a NUL, raw or escaped
    const char* uri_end = nullptr;  // where the raw target's text ends
    bool answered = false;
    bool suspended = false;
    bool gone = false;  // the request is over; `connection` may be freed
    std::string body;
    std::shared_ptr<ReportStore::Ticket> ticket;
    Clock::time_point deadline;

    // The answer of a waiting report: the first one given counts.
    void Answer(std::string text);
};

// What the pages share, handed to the HTTP library's callbacks.
struct Site {
    Handlers* handlers = nullptr;
    ConnectionGate* gate = nullptr;
    std::string mount;
    std::string files_dir;
    // Requests that reached a page and are not answered yet.
    std::atomic<int> in_flight{0};
    // Reports waiting for the store; at most `max_waiting`, so that the
    // rest of the connections stay free for other pages.
    std::atomic<int> waiting{0};
    int max_waiting = 512;
    std::mutex parked_mu;
    std::vector<std::shared_ptr<Exchange>> parked;

    void Park(std::shared_ptr<Exchange> ex) {
        std::lock_guard<std::mutex> lock(parked_mu);
        parked.push_back(std::move(ex));
    }
    // Answers FAILED every waiting report whose time is up (all of them
    // with `all`), taking it back from the store when it is still queued.
    void ExpireParked(Clock::time_point now, bool all) {
        std::vector<std::shared_ptr<Exchange>> due;
        {
            std::lock_guard<std::mutex> lock(parked_mu);
            auto keep = std::remove_if(parked.begin(), parked.end(), [&](const auto& ex) {
                std::lock_guard<std::mutex> ex_lock(ex->mu);
                if (ex->answered || ex->gone) return true;
                if (!all && now < ex->deadline) return false;
                due.push_back(ex);
                return true;
            });
            parked.erase(keep, parked.end());
        }
        for (const auto& ex : due) {
            if (ex->ticket) ex->ticket->Withdraw();
            ex->Answer(handlers->NotStored());
        }
    }
};

void Exchange::Answer(std::string text) {
    std::lock_guard<std::mutex> lock(mu);
    if (answered || gone) return;
    body = std::move(text);
    answered = true;
    if (suspended) {
        suspended = false;
        --site->waiting;
        MHD_resume_connection(connection);
    }
}

// The exchange of a request, as the library keeps it.
using ExchangeSlot = std::shared_ptr<Exchange>;

int ConnectionFd(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

// `close`: the connection ends after the answer (for a request that is
// not one this service can go on from).
MHD_Result Send(MHD_Connection* c, unsigned status, const std::string& body, bool close = false) {
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    if (!body.empty()) MHD_add_response_header(response, "Content-Type", "text/plain");
    if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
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

// Called with the raw target of each request before its headers are read:
// makes the request's exchange, and notes a path holding "%00", which would
// cut the decoded path short. (A raw NUL byte cuts the text given here
// short; OnRequest finds that one.)
void* OnUri(void* cls, const char* uri, MHD_Connection* c) {
    auto* slot = new ExchangeSlot(std::make_shared<Exchange>());
    Exchange& ex = **slot;
    ex.site = static_cast<Site*>(cls);
    ex.connection = c;
    std::string_view target(uri);
    ex.uri_end = uri + target.size();
    target = target.substr(0, target.find('?'));
    for (size_t at = target.find('%'); at != std::string_view::npos; at = target.find('%', at + 1)) {
        if (target.substr(at + 1, 2) == "00") ex.bad_path = true;
    }
    return slot;
}

MHD_Result OnRequest(void* cls, MHD_Connection* c, const char* url, const char* method,
                     const char* version, const char* /*upload_data*/, size_t* upload_size,
                     void** con_cls) {
    Site* site = static_cast<Site*>(cls);
    if (!*con_cls) *con_cls = OnUri(cls, url, c);  // not expected: OnUri runs first
    std::shared_ptr<Exchange> ex = *static_cast<ExchangeSlot*>(*con_cls);
    std::string_view m(method), path(url);
    if (!ex->head_seen) {  // headers are in; the next call can answer
        ex->head_seen = true;
        ++site->in_flight;
        site->gate->HeadDone(ConnectionFd(c));
        // The library splits the request line in place, so the version
        // follows the target's text and one space; a NUL byte in the
        // target ends that text earlier.
        if (ex->uri_end && version > ex->uri_end + 1 &&
            version - ex->uri_end < static_cast<ptrdiff_t>(kConnectionMemory)) {
            ex->bad_path = true;
        }
        std::string_view v(version);
        if (v != MHD_HTTP_VERSION_1_1 && v != MHD_HTTP_VERSION_1_0) {
            site->gate->BodyDone(ConnectionFd(c));
            return Send(c, MHD_HTTP_HTTP_VERSION_NOT_SUPPORTED, "HTTP version not supported\n",
                        true);
        }
        if (ex->bad_path) {
            site->gate->BodyDone(ConnectionFd(c));
            return Send(c, MHD_HTTP_BAD_REQUEST, "bad request\n", true);
        }
        if (m != MHD_HTTP_METHOD_GET && m != MHD_HTTP_METHOD_HEAD) {
            // Refused before any body is read; the connection then closes.
            site->gate->BodyDone(ConnectionFd(c));
            return Send(c, MHD_HTTP_METHOD_NOT_ALLOWED, "");
        }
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
    site->gate->BodyDone(ConnectionFd(c));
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
        if (site->waiting >= site->max_waiting) {
            return Send(c, MHD_HTTP_OK, site->handlers->NotStored());
        }
        auto ticket = site->handlers->Report(value, PeerAddress(c),
                                             [ex](std::string body) { ex->Answer(std::move(body)); });
        std::lock_guard<std::mutex> lock(ex->mu);
        if (ex->answered) return Send(c, MHD_HTTP_OK, ex->body);
        // Answered when the writer (or the time limit) resumes the connection.
        ex->ticket = std::move(ticket);
        ex->deadline = Clock::now() + kReportWait;
        ex->suspended = true;
        ++site->waiting;
        MHD_suspend_connection(c);
        site->Park(ex);
        return MHD_YES;
    }
    if (!site->files_dir.empty() && path.starts_with(site->mount)) {
        return SendFile(c, site->files_dir, path.substr(site->mount.size()));
    }
    return Send(c, MHD_HTTP_NOT_FOUND, "");
}

void OnCompleted(void* cls, MHD_Connection* c, void** con_cls, MHD_RequestTerminationCode) {
    auto* slot = static_cast<ExchangeSlot*>(*con_cls);
    if (!slot) return;
    Site* site = static_cast<Site*>(cls);
    {
        std::lock_guard<std::mutex> lock((*slot)->mu);
        (*slot)->gone = true;
        if ((*slot)->suspended) --site->waiting;  // ended by the server while waiting
        (*slot)->suspended = false;
    }
    if ((*slot)->head_seen) --site->in_flight;
    delete slot;
    *con_cls = nullptr;
    site->gate->RequestDone(ConnectionFd(c));
}

void OnConnection(void* cls, MHD_Connection* c, void** socket_context,
                  MHD_ConnectionNotificationCode code) {
    Site* site = static_cast<Site*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        // Kept: the descriptor must be known when the connection closes.
        *socket_context = reinterpret_cast<void*>(static_cast<intptr_t>(ConnectionFd(c)) + 1);
    } else if (*socket_context) {
        site->gate->Closed(static_cast<int>(reinterpret_cast<intptr_t>(*socket_context) - 1));
        *socket_context = nullptr;
    }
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

// TLS 1.2 and 1.3 only: the older versions have known weaknesses.
constexpr char kTlsPriorities[] = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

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
    site.max_waiting = static_cast<int>(std::max(1u, options.max_connections / 2));

    int port = options.port, listen_fd = -1;
    s = Listen(options.host, &port, &listen_fd);
    if (!s.ok()) return s;
    // Each connection is a descriptor: make room for all of them.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        rlim_t want = std::min<rlim_t>(files.rlim_max, options.max_connections * 2 + 256);
        if (files.rlim_cur < want) {
            files.rlim_cur = want;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
    }

    // SIGINT and SIGTERM are taken by sigtimedwait below; blocked before the
    // server's threads exist, so they reach only this thread.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // The gate accepts and hands connections over; the library's event
    // loops (one per thread) serve them: a slow or idle client costs a
    // socket and its buffer, never a thread.
    MHD_Daemon* daemon = nullptr;
    GateLimits limits;
    limits.max_connections = options.max_connections;
    limits.max_per_address = options.max_per_address;
    limits.head_timeout = std::chrono::seconds(options.head_timeout_s);
    limits.body_timeout = std::chrono::seconds(options.body_timeout_s);
    limits.tls = tls;
    ConnectionGate gate(limits, [&daemon](int fd, const sockaddr* addr, socklen_t len) {
        return MHD_add_connection(daemon, fd, addr, len) == MHD_YES;
    });
    site.gate = &gate;
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                     MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC;
    if (tls) flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> items = {
        {MHD_OPTION_THREAD_POOL_SIZE, threads, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, nullptr},
        // The gate keeps the limits; connections it has shut down may
        // linger here a moment longer.
        {MHD_OPTION_CONNECTION_LIMIT, options.max_connections * 2 + 64, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, options.idle_timeout_s, nullptr},
        // Refuse what is not plainly HTTP/1.x (a missing Host header included).
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&OnUri), &site},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&OnCompleted), &site},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&OnConnection), &site},
    };
    if (tls) {
        items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, cert.data()});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, tls_key.data()});
        items.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(kTlsPriorities)});
    }
    items.push_back({MHD_OPTION_END, 0, nullptr});
    daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, &site, MHD_OPTION_ARRAY,
                              items.data(), MHD_OPTION_END);
    if (!daemon) {
        ::close(listen_fd);
        return Status::IOError(tls ? "cannot start the server (check the TLS certificate and key)"
                                   : "cannot start the server");
    }
    s = gate.Start(listen_fd);
    if (!s.ok()) {
        MHD_stop_daemon(daemon);
        ::close(listen_fd);
        return s;
    }
    std::string shown =
        options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::printf("files served under %s\n", site.mount.c_str());
    std::printf("listening on %s://%s:%d\n", tls ? "https" : "http", shown.c_str(), port);
    std::fflush(stdout);

    // Until a stop signal: every tick answers the reports whose wait is over.
    const timespec tick{0, 100 * 1000 * 1000};
    while (sigtimedwait(&stop_signals, nullptr, &tick) < 0) {
        site.ExpireParked(Clock::now(), false);
    }
    // Stop accepting; let what is in flight finish for a moment (reports
    // commit if the database answers); then whatever the database does,
    // fail what it has not committed (never acknowledged, so nothing is
    // lost) and end every connection. Within about 0.8 s.
    gate.Stop();
    auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (site.in_flight > 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    store.Close(std::chrono::milliseconds(200));
    site.ExpireParked(Clock::now(), true);
    MHD_stop_daemon(daemon);
    ::close(listen_fd);
    std::fprintf(stderr,
                 "corvex-service: stopped; refused requests: %s; connections closed for their"
                 " deadline %llu, to make room %llu, refused %llu\n",
                 handlers.refusals().Describe().c_str(),
                 static_cast<unsigned long long>(gate.expired()),
                 static_cast<unsigned long long>(gate.evicted()),
                 static_cast<unsigned long long>(gate.refused()));
    return Status::Ok();
}

}  // namespace service
