#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/status.h"

namespace service {

// What the first bytes of a new connection say about it.
enum class Opening {
    kRequest,  // the start of an HTTP request (or of a TLS handshake)
    kMore,     // too few bytes to tell yet
    kRefused,  // not a request: closed without an answer
};

// Plain HTTP: at most one empty line, then a method (1 to 15 capital
// letters) and a space. TLS: a handshake record (0x16 0x03).
Opening ClassifyOpening(std::string_view first_bytes, bool tls);

struct GateLimits {
    // Open connections at once, in all and from one address.
    unsigned max_connections = 1024;
    unsigned max_per_address = 128;
    // From the connection's start (or the end of its previous request) to
    // the end of the request head, and from there to the end of the body,
    // however slowly the bytes come.
    std::chrono::milliseconds head_timeout{10000};
    std::chrono::milliseconds body_timeout{30000};
    bool tls = false;
};

// Takes the connections of a listening socket on a thread of its own and
// hands each to the HTTP server once its first bytes look like a request.
// It keeps every connection's deadline. When a new one would pass
// `max_connections`, it is refused if its address holds its share of the
// connections already; otherwise the gate first closes those that have
// sent the fewest bytes for their age (never one whose request is complete
// and being answered, nor a young one of an address with few
// connections), and only when none is left is the new one refused. Bounded work per connection: a slow, idle or
// garbage-sending client costs a socket, never a request of someone else.
class ConnectionGate {
  public:
    // Gives the server an accepted socket (non-blocking) that it then owns;
    // false when the server refused it (and closed it).
    using HandOver = std::function<bool(int fd, const sockaddr* addr, socklen_t len)>;

    ConnectionGate(GateLimits limits, HandOver hand_over);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // Starts taking connections from `listen_fd` (which stays the caller's).
    platform::Status Start(int listen_fd);
    // Stops taking connections and closes the ones not handed over yet.
    void Stop();

    // From the server's threads, for a connection it was handed: the
    // request head is in (its body's deadline starts); the whole request
    // is in (it is being answered: no deadline); it is answered (the next
    // request on it has the head deadline); the server closed it.
    void HeadDone(int fd) { Enter(fd, Phase::kBody); }
    void BodyDone(int fd) { Enter(fd, Phase::kAnswer); }
    void RequestDone(int fd) { Enter(fd, Phase::kHead); }
    void Closed(int fd);

    // Counted since the start, for the log.
    uint64_t expired() const { return expired_; }
    uint64_t evicted() const { return evicted_; }
    uint64_t refused() const { return refused_; }

  private:
    enum class Phase { kGate, kHead, kBody, kAnswer };
    struct Conn {
        std::string address;  // the peer's address bytes
        sockaddr_storage addr{};
        socklen_t addr_len = 0;
        std::chrono::steady_clock::time_point accepted, phase_start;
        Phase phase = Phase::kGate;
        bool shut = false;  // shut down; the server has yet to close it
    };
    using Clock = std::chrono::steady_clock;

    void Loop();
    void AcceptAll();
    void Examine(int fd);
    void Sweep(Clock::time_point now);
    // Makes room for one more connection; false when none can be closed.
    bool EvictLocked(Clock::time_point now);
    // Ends a connection: closed when still at the gate, else shut down for
    // the server to close.
    void EndLocked(int fd, Conn& conn);
    void EraseLocked(int fd);
    void Enter(int fd, Phase phase);

    GateLimits limits_;
    HandOver hand_over_;
    int listen_fd_ = -1;
    int epoll_fd_ = -1;
    int wake_fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    std::mutex mu_;  // guards what follows
    std::unordered_map<int, Conn> conns_;
    std::unordered_map<std::string, unsigned> per_address_;
    unsigned live_ = 0;  // connections not shut down

    std::atomic<uint64_t> expired_{0}, evicted_{0}, refused_{0};
};

}  // namespace service
