/*
 * Fills a buffer from getrandom, looping because a call may return fewer bytes than asked, and
 * retrying when a signal interrupts it.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

bool SecureRandomBytes(void* buf, size_t n) {
    auto* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        ssize_t got = ::getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace platform
