#pragma once

#include <signal.h>

#include <string>

namespace service_test {

// A PostgreSQL server of its own for one test: a new cluster in a private
// temporary folder, reached only through a Unix socket in that folder (no
// TCP port). Run as "nobody" when the test runs as root (the server refuses
// root). Stopped and removed by the destructor.
class PostgresServer {
  public:
    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // False, with error() saying why, when no server could be started (no
    // PostgreSQL installed, initdb or start failed).
    bool Start();
    // "postgresql:///postgres?host=<folder>&port=<port>&user=corvex"
    const std::string& url() const { return url_; }
    const std::string& error() const { return error_; }
    // Stops (SIGSTOP) or continues (SIGCONT) the server and every process
    // of it: a database that has stalled, and comes back.
    void Pause() { Signal(SIGSTOP); }
    void Resume() { Signal(SIGCONT); }

  private:
    void Signal(int sig);
    // Runs `command` (a shell line) as the server's user; true on exit 0.
    bool Run(const std::string& command);

    std::string bin_;
    std::string dir_;
    std::string url_;
    std::string error_;
    bool started_ = false;
};

}  // namespace service_test
