#pragma once

#include <cstddef>

namespace platform {

// Fills `buf` with `n` bytes from the system's cryptographically secure
// random source (getrandom). False only when the system cannot give them.
bool SecureRandomBytes(void* buf, size_t n);

}  // namespace platform
