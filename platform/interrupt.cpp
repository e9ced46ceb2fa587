/*
 * Turns SIGINT and SIGTERM, and SIGHUP for the descriptor, into state rather than an exit. Both
 * handlers set the flag held in the shared g_flag; NoteTermination also writes a byte to a
 * self-pipe. Each call replaces g_flag, so the last flag given is the one set.
 */
#include "platform/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

std::atomic<std::atomic<int32_t>*> g_flag{nullptr};

extern "C" void SetCancelFlag(int) {
    if (std::atomic<int32_t>* flag = g_flag.load()) flag->store(1);
}

}  // namespace

void CancelOnInterrupt(std::atomic<int32_t>* flag) {
    // The handler stores into the flag, which is only safe in a signal handler when the atomic
    // needs no lock.
    static_assert(std::atomic<int32_t>::is_always_lock_free);
    g_flag.store(flag);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = flag ? SetCancelFlag : SIG_DFL;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

namespace {

int g_signal_pipe[2] = {-1, -1};

extern "C" void NoteTermination(int) {
    int saved = errno;
    if (std::atomic<int32_t>* flag = g_flag.load()) flag->store(1);
    char byte = 1;
    (void)!::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

int TerminationSignalDescriptor(std::atomic<int32_t>* cancelFlag) {
    // The pipe is made on the first call and reused by later calls.
    if (g_signal_pipe[0] < 0 && ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    g_flag.store(cancelFlag);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = NoteTermination;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    return g_signal_pipe[0];
}

void DrainTerminationSignals(int fd) {
    char buf[64];
    // Reads until the non-blocking pipe is empty and read fails.
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

}  // namespace platform
