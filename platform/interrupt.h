#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// While installed, Ctrl-C (SIGINT) and SIGTERM store 1 into `*flag` instead of
// ending the process, so a running job can stop by its own cancel path.
// REQUIRES: `flag` is lock-free and outlives the handler. Pass nullptr to put
// the default handling back.
void CancelOnInterrupt(std::atomic<int32_t>* flag);

}  // namespace platform

namespace platform {

// For a program with an event loop: from now on SIGTERM, SIGINT and SIGHUP
// (a session logout, Ctrl-C) no longer end the process. Each stores 1 into
// `*cancelFlag` (when given; it must be lock-free and outlive the handler)
// and makes the returned descriptor readable, so the loop can end the
// program in order. Returns -1 when the descriptor cannot be made (the
// signals then keep their default handling).
int TerminationSignalDescriptor(std::atomic<int32_t>* cancelFlag);

// Reads what the signals wrote to that descriptor (so it stops being readable).
void DrainTerminationSignals(int fd);

}  // namespace platform
