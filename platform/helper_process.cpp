/*
 * Starts a helper with posix_spawn, its standard input and output joined to this process by pipes.
 * It writes the whole input first, then reads output line by line while also polling the
 * descriptor that termination signals make readable, and last reaps the child. Descriptor closes
 * each pipe end on every return path.
 */
#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interrupt.h"

extern char** environ;

namespace platform {
namespace {

// Closes a descriptor once, when it goes out of scope.
struct Descriptor {
    int fd = -1;
    // Close may run early; it resets fd to -1, so the destructor never closes a descriptor twice.
    ~Descriptor() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Writes all of `data` to `fd`; a reader that has gone is not fatal here
// (the child's exit status tells what happened).
void WriteAll(int fd, const std::string& data) {
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &before);
    for (size_t done = 0; done < data.size();) {
        ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        // Any other error, or a write of nothing, stops writing with the rest unsent.
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace

Status RunHelper(const std::vector<std::string>& argv, const std::string& input,
                 const std::function<void(const std::string& line)>& on_line, int* exit_code) {
    *exit_code = -1;
    if (argv.empty()) return Status::InvalidArgument("no program to run");
    int in_pipe[2], out_pipe[2];
    // O_CLOEXEC keeps these ends out of the child; only the copies dup2 puts on 0 and 1 survive
    // the exec.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) return Status::FromErrno("pipe", errno);
    Descriptor in_read{in_pipe[0]}, in_write{in_pipe[1]};
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return Status::FromErrno("pipe", errno);
    Descriptor out_read{out_pipe[0]}, out_write{out_pipe[1]};
    // Signals from here on are noted, not fatal, and passed on below.
    const int signals = TerminationSignalDescriptor(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_read.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return Status::FromErrno("run " + argv[0], err);
    // The parent drops the child's ends, so reading out_read sees end of file once the child
    // closes its output.
    in_read.Close();
    out_write.Close();

    WriteAll(in_write.fd, input);
    in_write.Close();

    std::string pending;
    for (;;) {
        struct pollfd fds[2] = {{out_read.fd, POLLIN, 0}, {signals, POLLIN, 0}};
        // When the signal descriptor could not be made (-1), only the child's output is watched.
        const int n = ::poll(fds, signals >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A noted signal is passed on as SIGTERM, and the loop keeps reading until the child
        // closes its output.
        if (signals >= 0 && (fds[1].revents & POLLIN)) {
            DrainTerminationSignals(signals);
            ::kill(pid, SIGTERM);
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[512];
            ssize_t r = ::read(out_read.fd, buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;  // the child closed its output: it is ending
            pending.append(buf, static_cast<size_t>(r));
            // Only complete lines reach on_line; text after the last line break waits in pending.
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                on_line(pending.substr(0, nl));
                pending.erase(0, nl + 1);
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Status::FromErrno("wait for " + argv[0], errno);
    }
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return Status::Ok();
}

}  // namespace platform
