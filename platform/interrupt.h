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
