#include "vault/checksum.h"

#include <zlib.h>

#include <climits>
#include <cstring>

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

bool Crc32Forge(uint8_t* data, size_t length, size_t at, uint32_t target) {
    if (at > length || length - at < 4) return false;
    uint8_t saved[4];
    std::memcpy(saved, data + at, 4);
    // The checksum is affine in the 4 bytes: Crc32 = c0 ^ (the xor of
    // column[i] over the bits i that are set). Solve for the bits over GF(2)
    // with an xor basis that remembers which bits make up each vector.
    std::memset(data + at, 0, 4);
    const uint32_t c0 = Crc32(data, length);
    uint32_t basis[32] = {}, makeup[32] = {};
    for (int i = 0; i < 32; ++i) {
        for (int k = 0; k < 4; ++k) data[at + k] = static_cast<uint8_t>((uint32_t{1} << i) >> (8 * k));
        uint32_t v = Crc32(data, length) ^ c0, m = uint32_t{1} << i;
        for (int b = 31; b >= 0 && v; --b) {
            if (!(v >> b & 1)) continue;
            if (!basis[b]) {
                basis[b] = v;
                makeup[b] = m;
                v = 0;
            } else {
                v ^= basis[b];
                m ^= makeup[b];
            }
        }
    }
    uint32_t want = target ^ c0, bits = 0;
    for (int b = 31; b >= 0; --b) {
        if (!(want >> b & 1)) continue;
        if (!basis[b]) {
            std::memcpy(data + at, saved, 4);
            return false;
        }
        want ^= basis[b];
        bits ^= makeup[b];
    }
    for (int k = 0; k < 4; ++k) data[at + k] = static_cast<uint8_t>(bits >> (8 * k));
    return true;
}

}  // namespace vault
