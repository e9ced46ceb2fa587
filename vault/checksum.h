#pragma once

#include <cstddef>
#include <cstdint>

namespace vault {

// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value
// 0xFFFFFFFF, result inverted): the value zlib's crc32 gives.
// Crc32("abc", 3) == 0x352441C2. Covers the vault's two index regions and the
// web service packets.
uint32_t Crc32(const void* data, size_t length);

// Crc32 of the bytes `crc` covers followed by `data`: a checksum extended
// without the bytes it already covers.
uint32_t Crc32Extend(uint32_t crc, const void* data, size_t length);

// Crc32 of A followed by B, from Crc32(A), Crc32(B) and B's length (zlib's
// crc32_combine), in time logarithmic in the length.
uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, int64_t length_b);

// In place, each byte's two 4-bit halves swapped and all bits then inverted.
// Its own inverse: the same call scrambles and unscrambles. "abc" (61 62 63)
// becomes E9 D9 C9.
void ScrambleBytes(void* buffer, size_t length);

// Chooses the 4 bytes at data[at .. at+4) so that Crc32 of data[0 .. length)
// becomes `target`, and puts them there. False (data unchanged) when no such
// bytes exist. Lets a record whose fields change keep its checksum, through
// a field that carries no meaning.
bool Crc32Forge(uint8_t* data, size_t length, size_t at, uint32_t target);

}  // namespace vault
