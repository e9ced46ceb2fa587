#pragma once

// The vault's ciphers: AES-128 applied to each 16-byte block on its own (ECB),
// with the vault's own padding of a last partial block, and MD5.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vault {

// A vault key, an unlock-file digest or an MD5 digest: 16 bytes.
using Key = std::array<uint8_t, 16>;

// Encrypts `in_len` bytes of `in` into `out`. The output has in_len rounded up
// to a multiple of 16 bytes: every full block is encrypted as it is; a last
// partial block of r bytes is filled up with 16 - r bytes of value 16 - r
// first. An input that is a multiple of 16 gets no extra block, an empty one
// gives no output. *out_len holds the capacity of `out` on entry and the
// output length on success. Fails, writing nothing and leaving *out_len as it
// was, when the capacity is too small. `in` and `out` may be the same buffer.
// Thread-safe.
bool EncryptBuffer(const Key& key, const void* in, size_t in_len, void* out, size_t* out_len);

// Decrypts `in_len` bytes (a multiple of 16) block by block into `out`, which
// must hold `out_capacity` >= in_len bytes. Padding is not removed: callers
// know how many plain bytes they need. Fails, writing nothing, when the
// capacity is too small or in_len is not a multiple of 16. `in` and `out` may
// be the same buffer. Thread-safe.
bool DecryptBuffer(const Key& key, const void* in, size_t in_len, void* out, size_t out_capacity);

// MD5 of `data`.
Key Md5(const void* data, size_t length);
inline Key Md5(std::string_view data) { return Md5(data.data(), data.size()); }

}  // namespace vault
