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
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "online/request_client.h"
#include "service/request_codec.h"
#include "service_process.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A TCP connection to 127.0.0.1:port from `source` (another loopback address
// counts as another client), with 5-second send and receive time-outs so
// that no test waits for ever.
int Connect(int port, const char* source = "127.0.0.1") {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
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
    // limit in all and are answered; the rest wait until connections end.
    std::set<int> answered;  // of `waiting`
    auto count_answered = [&answered](const std::vector<int>& fds) {
        for (int fd : fds) {
            char buf[4096];
            if (::recv(fd, buf, sizeof(buf), MSG_DONTWAIT) > 0) answered.insert(fd);
        }
        return answered.size();
    };
    std::vector<int> waiting;
    for (int i = 0; i < 20; ++i) {
        std::string source = "127.0.1." + std::to_string(i + 1);
        int fd = Connect(service_.port(), source.c_str());
        ASSERT_GE(fd, 0);
        SendAll(fd, "GET /unknown HTTP/1.1\r\nHost: x\r\n\r\n");
        waiting.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(count_answered(waiting), 8u);
    for (int fd : idle) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(count_answered(waiting), 20u);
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
                    HttpAnswer a = Exchange(
                        port, Get(ClientUrl(
                                  "/client/reportlog?uuid=" + uuid +
                                      "&softid=105&version=100&type=6&detail=" + std::to_string(i),
                                  nonce)));
                    if (a.status == 0) break;  // the service is gone
                    std::string payload;
                    if (online::CheckResponse(1, nonce, a.body, &payload) == 1 &&
                        payload == "{\"status\":\"SUCCESS\"}") {
                        std::lock_guard<std::mutex> lock(mu_);
                        acknowledged_.insert(uuid + "/" + std::to_string(i));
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

  private:
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::set<std::string> acknowledged_;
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

}  // namespace
