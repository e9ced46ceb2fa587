#include "service/connection_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace service {

using platform::Status;

namespace {

// How often deadlines are checked.
constexpr auto kSweepEvery = std::chrono::milliseconds(100);
// A connection this young, from an address with at most this many, is
// never closed to make room: a real client's request may still be on its way.
constexpr auto kYoung = std::chrono::seconds(1);
constexpr unsigned kFewConnections = 8;
// Bytes looked at to judge a new connection.
constexpr size_t kOpeningBytes = 16;

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// The peer's address as bytes (IPv4-mapped IPv6 counts as IPv4).
std::string AddressKey(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(a).sin_addr;
        return std::string(reinterpret_cast<const char*>(&in), sizeof(in));
    }
    if (a.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&in6)) {
            return std::string(reinterpret_cast<const char*>(&in6) + 12, 4);
        }
        return std::string(reinterpret_cast<const char*>(&in6), sizeof(in6));
    }
    return {};
}

// Bytes the peer has sent on `fd` so far.
uint64_t BytesReceived(int fd) {
    tcp_info info{};
    socklen_t len = sizeof(info);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return 0;
    if (len < offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received)) return 0;
    return info.tcpi_bytes_received;
}

}  // namespace

Opening ClassifyOpening(std::string_view b, bool tls) {
    if (tls) {
        if (b.empty()) return Opening::kMore;
        if (b[0] != 0x16) return Opening::kRefused;
        if (b.size() < 2) return Opening::kMore;
        return b[1] == 0x03 ? Opening::kRequest : Opening::kRefused;
    }
    // One empty line before the request line is tolerated, as HTTP asks.
    if (b.starts_with("\r\n")) {
        b.remove_prefix(2);
    } else if (b.starts_with("\n")) {
        b.remove_prefix(1);
    } else if (b == "\r") {
        return Opening::kMore;
    }
    size_t n = 0;
    while (n < b.size() && IsCapital(b[n])) ++n;
    if (n == b.size()) return n < kOpeningBytes - 1 ? Opening::kMore : Opening::kRefused;
    return n > 0 && n < kOpeningBytes && b[n] == ' ' ? Opening::kRequest : Opening::kRefused;
}

ConnectionGate::ConnectionGate(GateLimits limits, HandOver hand_over)
    : limits_(limits), hand_over_(std::move(hand_over)) {}

ConnectionGate::~ConnectionGate() {
    Stop();
    if (epoll_fd_ >= 0) ::close(epoll_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

Status ConnectionGate::Start(int listen_fd) {
    listen_fd_ = listen_fd;
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_fd_ < 0 || wake_fd_ < 0) return Status::IOError("cannot make an event queue");
    int flags = ::fcntl(listen_fd_, F_GETFL);
    ::fcntl(listen_fd_, F_SETFL, flags | O_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listen_fd_;
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev) != 0) {
        return Status::IOError("cannot watch the listening socket");
    }
    ev.data.fd = wake_fd_;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
    thread_ = std::thread([this] { Loop(); });
    return Status::Ok();
}

void ConnectionGate::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    uint64_t one = 1;
    if (::write(wake_fd_, &one, sizeof(one)) < 0) {
        // Already woken.
    }
    thread_.join();
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, listen_fd_, nullptr);
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<int> waiting;
    for (auto& [fd, conn] : conns_) {
        if (conn.phase == Phase::kGate) waiting.push_back(fd);
    }
    for (int fd : waiting) EndLocked(fd, conns_[fd]);
}

void ConnectionGate::Loop() {
    epoll_event events[64];
    Clock::time_point last_sweep = Clock::now();
    while (!stop_) {
        int n = ::epoll_wait(epoll_fd_, events, 64,
                             static_cast<int>(std::chrono::milliseconds(kSweepEvery).count() / 2));
        for (int i = 0; i < n && !stop_; ++i) {
            int fd = events[i].data.fd;
            if (fd == listen_fd_) {
                AcceptAll();
            } else if (fd != wake_fd_) {
                Examine(fd);
            }
        }
        Clock::time_point now = Clock::now();
        if (now - last_sweep >= kSweepEvery) {
            Sweep(now);
            last_sweep = now;
        }
    }
}

void ConnectionGate::AcceptAll() {
    // A bounded round, so that deadlines are kept under a connection storm.
    for (int round = 0; round < 256 && !stop_; ++round) {
        sockaddr_storage addr{};
        socklen_t len = sizeof(addr);
        int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: make room, or the queue never drains.
                std::lock_guard<std::mutex> lock(mu_);
                EvictLocked(Clock::now());
            }
            return;
        }
        Clock::time_point now = Clock::now();
        std::string key = AddressKey(addr);
        {
            std::lock_guard<std::mutex> lock(mu_);
            auto found = per_address_.find(key);
            unsigned held = found != per_address_.end() ? found->second : 0;
            // When full, an address holding its share of the connections
            // already (or more) makes no room for itself; others do.
            unsigned share = std::max<unsigned>(
                kFewConnections, limits_.max_connections /
                                     static_cast<unsigned>(std::max<size_t>(1, per_address_.size())));
            bool full = live_ >= limits_.max_connections;
            if (held >= limits_.max_per_address || (full && held >= share) ||
                (full && !EvictLocked(now))) {
                ::close(fd);
                ++refused_;
                continue;
            }
            Conn& conn = conns_[fd];
            if (conn.accepted != Clock::time_point()) {
                // A record the server never closed through Closed(): stale.
                if (!conn.shut) --live_;
                if (--per_address_[conn.address] == 0) per_address_.erase(conn.address);
            }
            conn = Conn{};
            conn.address = key;
            conn.addr = addr;
            conn.addr_len = len;
            conn.accepted = conn.phase_start = now;
            ++per_address_[key];
            ++live_;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        ev.data.fd = fd;
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
    }
}

void ConnectionGate::Examine(int fd) {
    char buf[kOpeningBytes];
    ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_PEEK);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    Opening verdict = n > 0 ? ClassifyOpening(std::string_view(buf, static_cast<size_t>(n)),
                                              limits_.tls)
                            : Opening::kRefused;  // closed by the peer, or an error
    if (verdict == Opening::kMore) return;
    sockaddr_storage addr{};
    socklen_t len = 0;
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = conns_.find(fd);
        if (it == conns_.end() || it->second.phase != Phase::kGate) return;
        if (verdict == Opening::kRefused) {
            EndLocked(fd, it->second);
            return;
        }
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
        it->second.phase = Phase::kHead;  // the head's deadline runs on from the accept
        addr = it->second.addr;
        len = it->second.addr_len;
    }
    if (!hand_over_(fd, reinterpret_cast<const sockaddr*>(&addr), len)) {
        // The server closed the socket; nothing else can have its number
        // yet, since only this thread accepts.
        std::lock_guard<std::mutex> lock(mu_);
        EraseLocked(fd);
    }
}

void ConnectionGate::Sweep(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<int> late;
    for (auto& [fd, conn] : conns_) {
        if (conn.shut) continue;
        bool head = conn.phase == Phase::kGate || conn.phase == Phase::kHead;
        if ((head && now - conn.phase_start > limits_.head_timeout) ||
            (conn.phase == Phase::kBody && now - conn.phase_start > limits_.body_timeout)) {
            late.push_back(fd);
        }
    }
    for (int fd : late) {
        EndLocked(fd, conns_[fd]);
        ++expired_;
    }
}

bool ConnectionGate::EvictLocked(Clock::time_point now) {
    struct Candidate {
        double rate;  // bytes a second of its age
        Clock::time_point accepted;
        int fd;
    };
    std::vector<Candidate> candidates;
    for (auto& [fd, conn] : conns_) {
        if (conn.shut || (conn.phase != Phase::kGate && conn.phase != Phase::kHead)) continue;
        if (now - conn.accepted < kYoung && per_address_[conn.address] <= kFewConnections) continue;
        double age = std::max(std::chrono::duration<double>(now - conn.accepted).count(), 1.0);
        candidates.push_back({static_cast<double>(BytesReceived(fd)) / age, conn.accepted, fd});
    }
    if (candidates.empty()) return false;
    // A batch at a time, so that a flood of new connections does not
    // rescan every connection for each.
    size_t batch = std::min<size_t>(candidates.size(), std::max(1u, limits_.max_connections / 32));
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<ptrdiff_t>(batch),
                      candidates.end(), [](const Candidate& a, const Candidate& b) {
                          return a.rate != b.rate ? a.rate < b.rate : a.accepted < b.accepted;
                      });
    for (size_t i = 0; i < batch; ++i) {
        EndLocked(candidates[i].fd, conns_[candidates[i].fd]);
        ++evicted_;
    }
    return true;
}

void ConnectionGate::EndLocked(int fd, Conn& conn) {
    if (conn.phase == Phase::kGate) {
        ::close(fd);  // also leaves the event queue
        EraseLocked(fd);
        return;
    }
    // The server owns the socket: it sees the end and closes it.
    ::shutdown(fd, SHUT_RDWR);
    conn.shut = true;
    --live_;
}

void ConnectionGate::EraseLocked(int fd) {
    auto it = conns_.find(fd);
    if (it == conns_.end()) return;
    if (!it->second.shut) --live_;
    auto count = per_address_.find(it->second.address);
    if (count != per_address_.end() && --count->second == 0) per_address_.erase(count);
    conns_.erase(it);
}

void ConnectionGate::Closed(int fd) {
    std::lock_guard<std::mutex> lock(mu_);
    EraseLocked(fd);
}

void ConnectionGate::Enter(int fd, Phase phase) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = conns_.find(fd);
    if (it == conns_.end()) return;
    it->second.phase = phase;
    it->second.phase_start = Clock::now();
}

}  // namespace service
