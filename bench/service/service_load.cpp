// Load for corvex-service: CLIENTS threads, each on its own keep-alive
// connection, send usage reports (flags 1, as the programs do) one after
// the other for SECONDS and check every answer. Prints reports/s and the
// latency percentiles.
//
//   service_load http PORT CLIENTS SECONDS
//   service_load sqlite FILE CLIENTS SECONDS
//
// The second form is the baseline: the same reports stored straight into an
// SQLite file with default settings, one transaction per report through one
// shared connection (what a plain SQLite store does), no HTTP at all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/packet.h"
#include "online/request_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shared by every client thread; each thread gathers its own latencies and failures and merges
// them under mu once, at its end, so the timed loop takes no lock.
struct Totals {
    std::mutex mu;
    std::vector<double> latencies_ms;
    long failures = 0;
};

// Each client reports under its own uuid, and each report carries a distinct detail, kept below
// 2,000,000,000 by the modulo.
std::string ReportPath(int client, long i) {
    return "/client/reportlog?uuid=load" + std::to_string(client) +
           "&softid=105&version=100&type=6&detail=" + std::to_string(i % 2000000000);
}

// Turns off Nagle's algorithm so each small request is sent at once, and sets a 10-second receive
// timeout so a silent server makes recv fail instead of blocking; returns -1 when connect fails.
int Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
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

// One request and its answer on a keep-alive connection; the body, or false.
bool RoundTrip(int fd, const std::string& request, std::string* body) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of SIGPIPE; a
    // short send also counts as a failure.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return false;
    }
    std::string in;
    char buf[4096];
    for (;;) {
        // Reads until the header end has arrived; the body length comes only from a Content-Length
        // found before it. With the header end at 100 and a length of 20, 124 bytes must be
        // buffered.
        size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos) {
            size_t cl = in.find("Content-Length: ");
            if (cl == std::string::npos || cl > end) return false;
            size_t length = std::strtoul(in.c_str() + cl + 16, nullptr, 10);
            if (in.size() >= end + 4 + length) {
                *body = in.substr(end + 4, length);
                // The body is handed back even for a non-200 status, but the call then reports
                // failure.
                return in.starts_with("HTTP/1.1 200");
            }
        }
        ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        // A closed connection, a read error or the 10-second timeout ends the round trip as a
        // failure.
        if (n <= 0) return false;
        in.append(buf, static_cast<size_t>(n));
    }
}

void HttpClient(int port, int client, Clock::time_point until, Totals* totals) {
    online::RequestClient rc{"http://127.0.0.1:" + std::to_string(port)};
    std::vector<double> ms;
    long failures = 0;
    int fd = Connect(port);
    // Runs until the deadline, or until a reconnect fails and leaves fd negative.
    for (long i = 0; fd >= 0 && Clock::now() < until; ++i) {
        // Unique per client and request: client 3, request 7 gives 300000007.
        std::string nonce = std::to_string(client * 100000000L + i);
        std::string url, body, payload;
        online::BuildRequestUrl(rc, online::Scramble, nonce, ReportPath(client, i), &url);
        std::string request = "GET " + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        auto start = Clock::now();
        bool ok = RoundTrip(fd, request, &body);
        // Failed requests are timed too, so they appear in the percentiles.
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // A request fails when the transport fails, CheckResponse does not return 1, or the
        // payload is anything but the success JSON; only a transport failure opens a new
        // connection.
        if (!ok || online::CheckResponse(online::Scramble, nonce, body, &payload) != 1 ||
            payload != "{\"status\":\"SUCCESS\"}") {
            ++failures;
            if (!ok) {  // the connection is gone: a new one
                ::close(fd);
                fd = Connect(port);
            }
        }
    }
    if (fd >= 0) ::close(fd);
    std::lock_guard<std::mutex> lock(totals->mu);
    totals->latencies_ms.insert(totals->latencies_ms.end(), ms.begin(), ms.end());
    // A thread whose connection could not be reopened adds one more failure.
    totals->failures += failures + (fd < 0);
}

// One SQLite connection shared by all baseline threads; mu serialises every use of it.
struct Baseline {
    std::mutex mu;
    sqlite3* db = nullptr;
};

void SqliteClient(Baseline* base, int client, Clock::time_point until, Totals* totals) {
    std::vector<double> ms;
    long failures = 0;
    for (long i = 0; Clock::now() < until; ++i) {
        auto start = Clock::now();
        {
            std::lock_guard<std::mutex> lock(base->mu);
            sqlite3_stmt* stmt = nullptr;
            // The statement is prepared and finalized for every report inside the lock, so under
            // SQLite's default autocommit each insert is its own transaction.
            sqlite3_prepare_v2(base->db,
                               "INSERT INTO reports (uuid, softid, version, type, detail, time,"
                               " peer) VALUES (?1, 105, 100, 6, ?2, datetime('now'), '127.0.0.1')",
                               -1, &stmt, nullptr);
            std::string uuid = "load" + std::to_string(client);
            sqlite3_bind_text(stmt, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 2, i);
            // Any step result other than SQLITE_DONE counts one failure.
            failures += sqlite3_step(stmt) != SQLITE_DONE;
            sqlite3_finalize(stmt);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::lock_guard<std::mutex> lock(totals->mu);
    totals->latencies_ms.insert(totals->latencies_ms.end(), ms.begin(), ms.end());
    totals->failures += failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: service_load http PORT|sqlite FILE CLIENTS SECONDS\n");
        return 2;
    }
    const std::string mode = argv[1];
    // atoi and atof give 0 for text that is not a number, so zero clients start no threads and
    // every figure prints as 0.
    const int clients = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    Baseline base;
    if (mode == "sqlite") {
        // The table is created only when missing, so the same file can be reused across runs.
        if (sqlite3_open(argv[2], &base.db) != SQLITE_OK ||
            sqlite3_exec(base.db,
                         "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY"
                         " AUTOINCREMENT, uuid TEXT NOT NULL, softid INTEGER NOT NULL, version"
                         " INTEGER NOT NULL, type INTEGER NOT NULL, detail INTEGER NOT NULL,"
                         " time TEXT NOT NULL, peer TEXT NOT NULL)",
                         nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot open %s\n", argv[2]);
            return 1;
        }
    }
    Totals totals;
    auto start = Clock::now();
    // Converts the fractional seconds into the clock's own duration, so a run of 2.5 seconds
    // works.
    auto until =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        if (mode == "http") {
            threads.emplace_back(HttpClient, std::atoi(argv[2]), c, until, &totals);
        } else {
            threads.emplace_back(SqliteClient, &base, c, until, &totals);
        }
    }
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // In http mode the handle is still null, which sqlite3_close accepts.
    sqlite3_close(base.db);
    std::vector<double>& ms = totals.latencies_ms;
    std::sort(ms.begin(), ms.end());
    // Percentile by index into the sorted latencies: with 1,000 samples, p 0.99 picks index 990;
    // the min keeps p near 1 inside the vector, and an empty vector gives 0.
    auto pct = [&ms](double p) {
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(p * ms.size()))];
    };
    // Counts every timed request minus the failures, including a failure added for a lost
    // connection.
    long ok = static_cast<long>(ms.size()) - totals.failures;
    std::printf("%.0f reports/s  p50 %.2f ms  p99 %.2f ms  max %.2f ms  (%ld stored, %ld failed)\n",
                ok / elapsed, pct(0.50), pct(0.99), ms.empty() ? 0.0 : ms.back(), ok,
                totals.failures);
    // Any failure makes the exit status 1.
    return totals.failures == 0 ? 0 : 1;
}
