#pragma once

#include <cstddef>
#include <cstdint>

namespace vault {

// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value
// 0xFFFFFFFF, result inverted): the value zlib's crc32 gives.
// Crc32("abc", 3) == 0x352441C2. Covers the vault's two index regions and the
// web service packets.
uint32_t Crc32(const void* data, size_t length);

// In place, each byte's two 4-bit halves swapped and all bits then inverted.
// Its own inverse: the same call scrambles and unscrambles. "abc" (61 62 63)
// becomes E9 D9 C9.
void ScrambleBytes(void* buffer, size_t length);

}  // namespace vault
