#include "platform/interrupt.h"

#include <signal.h>

namespace platform {
namespace {

std::atomic<std::atomic<int32_t>*> g_flag{nullptr};

extern "C" void SetCancelFlag(int) {
    if (std::atomic<int32_t>* flag = g_flag.load()) flag->store(1);
}

}  // namespace

void CancelOnInterrupt(std::atomic<int32_t>* flag) {
    static_assert(std::atomic<int32_t>::is_always_lock_free);
    g_flag.store(flag);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = flag ? SetCancelFlag : SIG_DFL;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace platform
