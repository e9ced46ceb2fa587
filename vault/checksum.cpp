#include "vault/checksum.h"

#include <zlib.h>

#include <climits>

namespace vault {

uint32_t Crc32(const void* data, size_t length) {
    return Crc32Extend(static_cast<uint32_t>(crc32(0L, Z_NULL, 0)), data, length);
}

uint32_t Crc32Extend(uint32_t start, const void* data, size_t length) {
    // zlib takes at most UINT_MAX bytes a call; feed larger buffers in pieces.
    uLong crc = start;
    const auto* p = static_cast<const Bytef*>(data);
    while (length > 0) {
        uInt n = length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
        crc = crc32(crc, p, n);
        p += n;
        length -= n;
    }
    return static_cast<uint32_t>(crc);
}

uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, int64_t length_b) {
    return static_cast<uint32_t>(crc32_combine(crc_a, crc_b, static_cast<z_off_t>(length_b)));
}

void ScrambleBytes(void* buffer, size_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i) {
        p[i] = static_cast<uint8_t>(~static_cast<uint8_t>((p[i] << 4) | (p[i] >> 4)));
    }
}

}  // namespace vault
