// The real corvex-service on loopback against clients that misbehave: each
// case keeps its bound (memory, the latency of a good request, time to stop),
// and an acknowledged report is never lost, not even to kill -9.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "online/request_client.h"
#include "service/request_codec.h"
#include "postgres_server.h"
#include "service_process.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A TCP connection to 127.0.0.1:port from `source` (another loopback address
// counts as another client), with 5-second send and receive time-outs so
// that no test waits for ever; or, `non_blocking`, one still connecting.
int Connect(int port, const char* source = "127.0.0.1", bool non_blocking = false) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0 &&
        !(non_blocking && errno == EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& data) {
    for (size_t done = 0; done < data.size();) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Everything the server sends until it closes (or the time-out).
std::string ReadAll(int fd) {
    std::string in;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof(buf), 0)) > 0;) in.append(buf, size_t(n));
    return in;
}

struct HttpAnswer {
    int status = 0;  // 0: closed without an answer
    std::string body;
};

// Sends `request` on a new connection and reads the answer to the end.
HttpAnswer Exchange(int port, const std::string& request, const char* source = "127.0.0.1") {
    HttpAnswer answer;
    int fd = Connect(port, source);
    if (fd < 0) return answer;
    if (SendAll(fd, request)) {
        std::string in = ReadAll(fd);
        if (in.starts_with("HTTP/1.1 ") && in.size() >= 12)
            answer.status = std::stoi(in.substr(9, 3));
        size_t blank = in.find("\r\n\r\n");
        if (blank != std::string::npos) answer.body = in.substr(blank + 4);
    }
    ::close(fd);
    return answer;
}

std::string Get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The URL the client sends for `path` with flags 1 and `nonce`.
std::string ClientUrl(const std::string& path, const std::string& nonce) {
    online::RequestClient client{"http://127.0.0.1:1"};
    std::string url;
    EXPECT_EQ(online::BuildRequestUrl(client, 1, nonce, path, &url), 1);
    return url;
}

long PeakMemoryKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return -1;
}

// Lowers the calling thread's priority: an attacker's processor time is its
// own, not the service's, so here it must not starve the service either.
void RunAsOutsider() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19); }

// Clients that misbehave until stopped: each runs on its own thread and
// every loop is bounded.
class Hostiles {
  public:
    ~Hostiles() { Stop(); }

    // Sends the start of a request, then one byte of a header every 100 ms.
    void AddSlow(int port) {
        threads_.emplace_back([this, port] {
            RunAsOutsider();
            int fd = Connect(port);
            bool open =
                fd >= 0 && SendAll(fd, "GET /client/queryversion?v_=AAAA HTTP/1.1\r\nX-Slow: ");
            for (int i = 0; open && !stop_ && i < 600; ++i) {
                open = SendAll(fd, "a");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (fd >= 0) ::close(fd);
        });
    }

    // Sends a request line, then header lines as fast as the server takes
    // them, until it refuses; then again on a new connection.
    void AddFlood(int port) {
        threads_.emplace_back([this, port] {
            RunAsOutsider();
            std::string lines;
            for (int i = 0; i < 4000; ++i) lines += "X-Flood-" + std::to_string(i) + ": 1\r\n";
            for (int round = 0; !stop_ && round < 2000; ++round) {
                int fd = Connect(port);
                if (fd < 0) break;
                SendAll(fd, "GET /client/reportlog?v_=AAAA HTTP/1.1\r\nHost: x\r\n");
                // At most ~9 MB a connection, as the reported attack did.
                for (int chunk = 0; !stop_ && chunk < 128 && SendAll(fd, lines); ++chunk) {
                }
                // Stopped mid-flood, the service still waits for the rest.
                if (!stop_ && ReadAll(fd).starts_with("HTTP/1.1 431")) ++refused_;
                ::close(fd);
            }
        });
    }

    void Stop() {
        stop_ = true;
        for (auto& t : threads_) t.join();
        threads_.clear();
    }
    int refused() const { return refused_; }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<int> refused_{0};
    std::vector<std::thread> threads_;
};

// Many connections from several loopback addresses, driven by one thread:
// each sends `opening` once connected, then `trickle` every
// `trickle_every`, counts what comes back, and when the service closes it
// connects again after `reconnect_after`. Stopped by the destructor.
class Swarm {
  public:
    struct Script {
        std::string opening;
        std::string trickle;  // "": nothing after the opening
        std::chrono::milliseconds trickle_every{5000};
        std::chrono::milliseconds reconnect_after{1000};
    };

    Swarm(int port, int connections, int addresses, Script script) : script_(std::move(script)) {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        slots_.resize(static_cast<size_t>(connections));
        for (int i = 0; i < connections; ++i) {
            slots_[size_t(i)].source = "127.0.2." + std::to_string(1 + i % addresses);
        }
        thread_ = std::thread([this, port] {
            RunAsOutsider();
            while (!stop_) {
                Tick(port);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            for (Slot& slot : slots_) {
                if (slot.fd >= 0) ::close(slot.fd);
            }
        });
    }
    ~Swarm() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int open() const { return open_; }
    int answers() const { return answers_; }  // answers that began "HTTP/1.1 "
    int closed() const { return closed_; }    // connections the service ended
    // Bodies of the answers, as far as they came in one read.
    std::vector<std::string> TakeBodies() {
        std::lock_guard<std::mutex> lock(mu_);
        return std::move(bodies_);
    }

  private:
    struct Slot {
        std::string source;
        int fd = -1;
        bool opened = false;  // the opening is sent
        Clock::time_point next;  // next connect or trickle
    };

    void Tick(int port) {
        auto now = Clock::now();
        int open = 0;
        for (Slot& slot : slots_) {
            if (slot.fd < 0) {
                if (now < slot.next) continue;
                slot.fd = Connect(port, slot.source.c_str(), /*non_blocking=*/true);
                slot.opened = false;
                slot.next = now;
            }
            if (slot.fd < 0) {
                slot.next = now + script_.reconnect_after;
                continue;
            }
            char buf[4096];
            ssize_t n = ::recv(slot.fd, buf, sizeof(buf), MSG_DONTWAIT);
            if (n > 0 && std::string_view(buf, size_t(n)).starts_with("HTTP/1.1 ")) {
                ++answers_;
                std::string in(buf, size_t(n));
                size_t blank = in.find("\r\n\r\n");
                std::lock_guard<std::mutex> lock(mu_);
                if (blank != std::string::npos) bodies_.push_back(in.substr(blank + 4));
            }
            bool ended = n == 0 || (n < 0 && errno != EAGAIN && errno != ENOTCONN);
            if (!ended && now >= slot.next) {
                const std::string& data = slot.opened ? script_.trickle : script_.opening;
                ssize_t sent = data.empty() ? 0 : ::send(slot.fd, data.data(), data.size(),
                                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent > 0 || data.empty()) {
                    slot.opened = true;
                    slot.next = now + script_.trickle_every;
                } else if (errno != EAGAIN && errno != ENOTCONN) {
                    ended = true;
                }
            }
            if (ended) {
                ::close(slot.fd);
                slot.fd = -1;
                slot.next = now + script_.reconnect_after;
                ++closed_;
            } else {
                ++open;
            }
        }
        open_ = open;
    }

    Script script_;
    std::vector<Slot> slots_;
    std::atomic<bool> stop_{false};
    std::atomic<int> open_{0}, answers_{0}, closed_{0};
    std::mutex mu_;
    std::vector<std::string> bodies_;
    std::thread thread_;
};

// Percentiles of latencies in ms, printed and returned as {p50, p99}.
std::pair<double, double> Percentiles(std::vector<double> ms, const char* what) {
    std::sort(ms.begin(), ms.end());
    double p50 = ms[ms.size() / 2], p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf("%s: good request p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu requests)\n", what,
                p50, p99, ms.back(), ms.size());
    return {p50, p99};
}

class HostileClientsTest : public ::testing::Test {
  protected:
    // A version query that must pass the client's check; its latency in ms,
    // or a large number when it fails.
    double TimedGoodRequest(const char* source = "127.0.0.1") {
        const std::string nonce = std::to_string(++nonce_);
        auto start = Clock::now();
        HttpAnswer a = Exchange(
            service_.port(),
            Get(ClientUrl("/client/queryversion?softid=105&version=100&type=1", nonce)), source);
        double ms = MsSince(start);
        std::string payload;
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(online::CheckResponse(1, nonce, a.body, &payload), 1) << a.body;
        EXPECT_NE(payload.find("\"version\":100"), std::string::npos) << payload;
        return a.status == 200 ? ms : 1e9;
    }

    service_test::TempDir dir_;
    service_test::ServiceProcess service_{dir_.path()};
    int nonce_ = 1000;
};

TEST_F(HostileClientsTest, GoodRequestsStayFastBesideSlowAndFloodingClients) {
    ASSERT_TRUE(service_.Start());
    Hostiles hostiles;
    for (int i = 0; i < 8; ++i) hostiles.AddSlow(service_.port());
    for (int i = 0; i < 8; ++i) hostiles.AddFlood(service_.port());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> ms;
    for (int i = 0; i < 100; ++i) ms.push_back(TimedGoodRequest());
    long peak_kb = PeakMemoryKb(service_.pid());
    hostiles.Stop();
    std::sort(ms.begin(), ms.end());
    std::printf(
        "good request beside 8 slow and 8 flooding clients: median %.1f ms, p99 %.1f ms;"
        " peak memory %ld KiB\n",
        ms[50], ms[98], peak_kb);
    EXPECT_LT(ms[98], 100.0) << "p99 of a good request, ms (median " << ms[50] << ")";
    EXPECT_GT(hostiles.refused(), 0) << "no flood was answered 431";
    EXPECT_GT(peak_kb, 0);
    EXPECT_LT(peak_kb, 64 * 1024) << "peak memory of the service under the flood, KiB";
}

TEST_F(HostileClientsTest, OversizedAndMalformedRequestsAreRefusedAndTheServiceGoesOn) {
    ASSERT_TRUE(service_.Start());
    service_test::WriteFile(service_.files_dir() + "/a", "file a");
    const std::string failed = service::kFailedAnswer;
    struct Case {
        const char* name;
        std::string request;
        int status;
        std::string body;  // "*": any non-empty body
    } cases[] = {
        {"v_ of 8,192 characters", Get("/client/reportlog?v_=" + std::string(8192, 'A')), 200,
         failed},
        {"v_ of 8,193 characters", Get("/client/reportlog?v_=" + std::string(8193, 'A')), 200,
         failed},
        {"v_ of 12,000 characters, version query",
         Get("/client/queryversion?v_=" + std::string(12000, 'A')), 200, failed},
        {"no v_", Get("/client/reportlog"), 200, failed},
        {"v_ with a zero byte", Get("/client/reportlog?v_=AAAA%00AAAA"), 200, failed},
        {"request line over the connection's memory",
         Get("/client/reportlog?v_=" + std::string(service::kMaxRequestValue * 8, 'A')), 414, "*"},
        {"header block over the connection's memory",
         "GET /client/reportlog?v_=AAAA HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(40000, 'b') +
             "\r\n\r\n",
         431, "*"},
        {"not HTTP: closed without an answer", "\x16\x03\x01\x02garbage\r\n\r\n", 0, ""},
        {"no Host header", "GET /client/reportlog?v_=AAAA HTTP/1.1\r\n\r\n", 400, "*"},
        {"header line without a colon", "GET / HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n", 400,
         "*"},
        {"unknown HTTP version", "GET / HTTP/9.9\r\nHost: x\r\n\r\n", 505, "*"},
        {"HTTP/1.7", "GET /files/a HTTP/1.7\r\nHost: x\r\n\r\n", 505, "*"},
        {"binary garbage without a line end", std::string("\x01\x00\xff\xfegarbage", 11), 0, ""},
        {"empty lines only", "\r\n\r\n\r\n", 0, ""},
        {"escaped NUL in the path", Get("/files/a%00.txt"), 400, "*"},
        {"NUL byte in the path",
         std::string("GET /files/a\0.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 58),
         400, "*"},
        {"one empty line before the request", "\r\n" + Get("/files/a"), 200, "file a"},
        {"POST",
         "POST /client/reportlog HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Content-Length: 3\r\n\r\nabc",
         405, ""},
        {"unknown page", Get("/admin"), 404, ""},
        {"file outside the files folder", Get("/files/../manifest.json"), 404, ""},
    };
    for (const Case& c : cases) {
        auto start = Clock::now();
        HttpAnswer a = Exchange(service_.port(), c.request);
        EXPECT_EQ(a.status, c.status) << c.name;
        if (c.body == "*") {
            EXPECT_FALSE(a.body.empty()) << c.name;
        } else {
            EXPECT_EQ(a.body, c.body) << c.name;
        }
        // Refused and closed at once, not held open.
        EXPECT_LT(MsSince(start), 1000.0) << c.name;
    }
    TimedGoodRequest();
}

TEST_F(HostileClientsTest, ConnectionsAreLimitedPerAddressAndInAll) {
    ASSERT_TRUE(service_.Start({"--max-per-address", "16", "--max-connections", "24"}));
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(Connect(service_.port()));
    // Those over one address's limit are closed by the service straight away.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int closed = 0;
    for (int fd : idle) {
        char c;
        closed += fd >= 0 && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }
    EXPECT_EQ(closed, 40 - 16);
    // Another address is still served while the first one's 16 stay open.
    EXPECT_LT(TimedGoodRequest("127.0.0.2"), 100.0);

    // 20 more clients, each from an address of its own: 8 fit under the
    // limit in all; for the other 12 the service closes idle connections
    // of the first address, which have sent nothing for the longest time
    // (a second old, so no longer spared as young).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::vector<int> waiting;
    for (int i = 0; i < 20; ++i) {
        std::string source = "127.0.1." + std::to_string(i + 1);
        int fd = Connect(service_.port(), source.c_str());
        ASSERT_GE(fd, 0);
        SendAll(fd, "GET /unknown HTTP/1.1\r\nHost: x\r\n\r\n");
        waiting.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int answered = 0;
    for (int fd : waiting) {
        char buf[4096];
        answered += ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT) > 0;
    }
    EXPECT_EQ(answered, 20);
    closed = 0;
    for (int fd : idle) {
        char c;
        closed += fd >= 0 && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }
    EXPECT_EQ(closed, 40 - 16 + 12);
    for (int fd : idle) ::close(fd);
    for (int fd : waiting) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TimedGoodRequest();
}

// Clients sending reports as fast as they are answered; records every
// report the service acknowledged.
class ReportLoad {
  public:
    ReportLoad(int port, int clients) {
        for (int t = 0; t < clients; ++t) {
            threads_.emplace_back([this, port, t] {
                for (int i = 0; !stop_ && i < 100000; ++i) {
                    std::string uuid = "load" + std::to_string(t);
                    std::string nonce = std::to_string(t * 1000000 + i);
                    auto start = Clock::now();
                    HttpAnswer a = Exchange(
                        port, Get(ClientUrl(
                                  "/client/reportlog?uuid=" + uuid +
                                      "&softid=105&version=100&type=6&detail=" + std::to_string(i),
                                  nonce)));
                    if (a.status == 0) break;  // the service is gone
                    double ms = MsSince(start);
                    std::string payload;
                    if (online::CheckResponse(1, nonce, a.body, &payload) == 1 &&
                        payload == "{\"status\":\"SUCCESS\"}") {
                        std::lock_guard<std::mutex> lock(mu_);
                        acknowledged_.insert(uuid + "/" + std::to_string(i));
                        latencies_ms_.push_back(ms);
                    }
                }
            });
        }
    }
    ~ReportLoad() { Join(); }
    void Join() {
        stop_ = true;
        for (auto& t : threads_) t.join();
        threads_.clear();
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mu_);
        return acknowledged_.size();
    }
    const std::set<std::string>& acknowledged() const { return acknowledged_; }
    // Of each acknowledged report, from connecting to the answer.
    const std::vector<double>& latencies_ms() const { return latencies_ms_; }

  private:
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::set<std::string> acknowledged_;
    std::vector<double> latencies_ms_;
    std::vector<std::thread> threads_;
};

// Every acknowledged report is in the database.
void ExpectAllStored(const std::string& db, const std::set<std::string>& acknowledged) {
    std::string out;
    ASSERT_EQ(service_test::RunServiceCommand({"reports", "--db", db, "--json"}, &out), 0);
    Json::Value list;
    ASSERT_TRUE(Json::Reader().parse(out, list));
    std::set<std::string> stored;
    for (const Json::Value& r : list) {
        stored.insert(r["uuid"].asString() + "/" + std::to_string(r["detail"].asInt()));
    }
    size_t missing = 0;
    for (const std::string& a : acknowledged) missing += !stored.count(a);
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged reports";
}

TEST_F(HostileClientsTest, KillNineUnderLoadLosesNoAcknowledgedReport) {
    ASSERT_TRUE(service_.Start());
    ReportLoad load(service_.port(), 16);
    auto start = Clock::now();
    while (load.count() < 500 && MsSince(start) < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int status = service_.Stop(SIGKILL);
    load.Join();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_GE(load.acknowledged().size(), 100u);
    ExpectAllStored(service_.db_path(), load.acknowledged());
}

TEST_F(HostileClientsTest, SigtermStopsWithinASecondDespiteSlowClients) {
    ASSERT_TRUE(service_.Start());
    Hostiles hostiles;
    for (int i = 0; i < 8; ++i) hostiles.AddSlow(service_.port());
    ReportLoad load(service_.port(), 8);
    auto start = Clock::now();
    while (load.count() < 100 && MsSince(start) < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    start = Clock::now();
    int status = service_.Stop(SIGTERM);
    double ms = MsSince(start);
    load.Join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(ms, 1000.0);
    ExpectAllStored(service_.db_path(), load.acknowledged());
}


TEST_F(HostileClientsTest, TwoThousandSlowConnectionsDoNotCrowdOutAGoodClient) {
    ASSERT_TRUE(service_.Start());
    // 125 connections from each of 16 addresses (under the 128 an address
    // may hold), each trickling a header one byte every 5 s and connecting
    // again a second after the service closes it.
    Swarm slow(service_.port(), 2000, 16,
               {"GET /client/queryversion?v_=AAAA HTTP/1.1\r\nHost: x\r\nX-Slow: ", "a",
                std::chrono::milliseconds(5000), std::chrono::milliseconds(1000)});
    auto start = Clock::now();
    while (slow.open() < 1500 && MsSince(start) < 10000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<double> ms;
    for (int i = 0; i < 150; ++i) {
        ms.push_back(TimedGoodRequest());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int open = slow.open();
    slow.Stop();
    auto [p50, p99] = Percentiles(ms, "beside 2,000 slow connections from 16 addresses");
    std::printf("slow connections open at the end: %d\n", open);
    // Every good request is answered (the bound leaves room for a loaded
    // machine; the figures above are what it measured).
    EXPECT_LT(p99, 1000.0);
}

TEST_F(HostileClientsTest, RequestHeadAndBodyHaveDeadlinesHoweverTheBytesTrickle) {
    ASSERT_TRUE(service_.Start({"--head-timeout", "1", "--body-timeout", "2"}));
    struct Case {
        const char* name;
        std::string opening, trickle;
        double min_ms, max_ms;  // when the service closes it
    } cases[] = {
        {"nothing sent", "", "", 900, 1600},
        {"head trickled", "GET /files/x HTTP/1.1\r\nHost: x\r\nX-Slow: ", "a", 900, 1600},
        {"method trickled", "G", "E", 900, 1600},
        {"body trickled",
         "GET /files/x HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n", "a", 1900,
         2600},
    };
    for (const Case& c : cases) {
        int fd = Connect(service_.port());
        ASSERT_GE(fd, 0);
        auto start = Clock::now();
        SendAll(fd, c.opening);
        // One byte every 100 ms: never idle, never done.
        bool open = true;
        while (open && MsSince(start) < 5000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            char buf[512];
            ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
            open = !(n == 0 || (n < 0 && errno != EAGAIN)) &&
                   (c.trickle.empty() || SendAll(fd, c.trickle));
        }
        double ms = MsSince(start);
        ::close(fd);
        EXPECT_GT(ms, c.min_ms) << c.name;
        EXPECT_LT(ms, c.max_ms) << c.name;
    }
    TimedGoodRequest();
}


TEST_F(HostileClientsTest, ReportsCommitPromptlyOnDiskAt64ConnectionsBesideAttackers) {
    ASSERT_TRUE(service_.Start());
    Hostiles hostiles;
    for (int i = 0; i < 8; ++i) hostiles.AddSlow(service_.port());
    for (int i = 0; i < 8; ++i) hostiles.AddFlood(service_.port());
    ReportLoad load(service_.port(), 64);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    load.Join();
    hostiles.Stop();
    ASSERT_GT(load.latencies_ms().size(), 100u);
    auto [p50, p99] = Percentiles(load.latencies_ms(), "reports at 64 connections beside attackers");
    std::printf("reports acknowledged: %zu in 4 s\n", load.acknowledged().size());
    // Each is synced to the disk before its answer (the bound leaves room
    // for a loaded machine; the figures above are what it measured).
    EXPECT_LT(p99, 1000.0);
    ExpectAllStored(service_.db_path(), load.acknowledged());
}

int OpenFiles(pid_t pid) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++n;
    }
    return n;
}

TEST_F(HostileClientsTest, StalledDatabaseHoldsNeitherOtherPagesNorTheStop) {
    service_test::PostgresServer pg;
    if (!pg.Start()) GTEST_SKIP() << "no PostgreSQL server could start: " << pg.error();
    service_.set_db(pg.url());
    ASSERT_TRUE(service_.Start());
    service_test::WriteFile(service_.files_dir() + "/a", "file a");
    const std::string report =
        Get(ClientUrl("/client/reportlog?uuid=stall&softid=105&version=100&type=6&detail=1", "9"));
    std::string payload;
    ASSERT_EQ(online::CheckResponse(1, "9", Exchange(service_.port(), report).body, &payload), 1);
    ASSERT_EQ(payload, "{\"status\":\"SUCCESS\"}");

    pg.Pause();
    auto paused = Clock::now();
    // 1,024 connections from 16 addresses, each sending a report and, once
    // answered, sending it again on a new connection 200 ms later.
    Swarm reports(service_.port(), 1024, 16,
                  {report, "", std::chrono::milliseconds(60000), std::chrono::milliseconds(200)});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Files and version queries from another address go on.
    std::vector<double> ms;
    for (int i = 0; i < 60; ++i) {
        ms.push_back(TimedGoodRequest());
        auto start = Clock::now();
        HttpAnswer file = Exchange(service_.port(), Get("/files/a"));
        EXPECT_EQ(file.body, "file a");
        ms.push_back(file.status == 200 ? MsSince(start) : 1e9);
    }
    auto [p50, p99] = Percentiles(ms, "beside 1,024 reports to a stalled database");
    EXPECT_LT(p99, 1000.0);
    // A report is answered FAILED within about 5 s (at once when too many
    // wait already), so its client can send it again later.
    auto start = Clock::now();
    EXPECT_EQ(Exchange(service_.port(), report).body, service::kFailedAnswer);
    EXPECT_LT(MsSince(start), 6000.0);
    while (MsSince(paused) < 6500) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> bodies = reports.TakeBodies();
    std::printf("reports answered during the stall: %zu\n", bodies.size());
    EXPECT_GT(bodies.size(), 0u);
    for (const std::string& body : bodies) ASSERT_EQ(body, service::kFailedAnswer);
    // Clients that leave take their connections with them.
    reports.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    int files = OpenFiles(service_.pid());
    std::printf("open files of the service 5.5 s after the clients left: %d\n", files);
    EXPECT_LT(files, 64);

    // The stop does not wait for the database.
    Swarm waiting(service_.port(), 64, 4,
                  {report, "", std::chrono::milliseconds(60000), std::chrono::milliseconds(200)});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    start = Clock::now();
    int status = service_.Stop(SIGTERM);
    double stop_ms = MsSince(start);
    waiting.Stop();
    std::printf("SIGTERM with the database stalled: stopped in %.0f ms\n", stop_ms);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(stop_ms, 1000.0);
    pg.Resume();
    ExpectAllStored(pg.url(), {"stall/1"});
}

}  // namespace
