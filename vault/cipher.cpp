#include "vault/cipher.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>

namespace vault {
namespace {

// The cipher and digest are fetched once: an implicit fetch on every init
// costs more than encrypting a 16 KiB chunk.
const EVP_CIPHER* Aes128Ecb() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    return cipher;
}

const EVP_MD* Md5Digest() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}

// One context per thread. ECB carries no state from one block to the next
// (no IV, padding off, whole blocks only), so a context keyed for the same
// key and direction is reused as it is; rebuilding the key schedule for every
// 16 KiB chunk would cost a large part of the encryption itself.
class CipherContext {
  public:
    CipherContext() : ctx_(EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx_); }

    // The context ready for `key` in direction `encrypt`, or nullptr.
    EVP_CIPHER_CTX* For(const Key& key, int encrypt) {
        if (ready_ && encrypt == encrypt_ && key == key_) return ctx_;
        ready_ = false;
        if (!ctx_ || !Aes128Ecb()) return nullptr;
        if (EVP_CipherInit_ex2(ctx_, Aes128Ecb(), key.data(), nullptr, encrypt, nullptr) != 1)
            return nullptr;
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
        key_ = key;
        encrypt_ = encrypt;
        ready_ = true;
        return ctx_;
    }

  private:
    EVP_CIPHER_CTX* ctx_;
    Key key_{};
    int encrypt_ = 0;
    bool ready_ = false;
};

EVP_CIPHER_CTX* ContextFor(const Key& key, int encrypt) {
    thread_local CipherContext context;
    return context.For(key, encrypt);
}

// Runs the block cipher over `n` bytes (a multiple of 16).
bool Blocks(EVP_CIPHER_CTX* ctx, const uint8_t* in, size_t n, uint8_t* out) {
    while (n > 0) {
        size_t step = n > (INT_MAX & ~size_t{15}) ? (INT_MAX & ~size_t{15}) : n;
        int got = 0;
        if (EVP_CipherUpdate(ctx, out, &got, in, static_cast<int>(step)) != 1 ||
            static_cast<size_t>(got) != step) {
            return false;
        }
        in += step;
        out += step;
        n -= step;
    }
    return true;
}

}  // namespace

bool EncryptBuffer(const Key& key, const void* in, size_t in_len, void* out, size_t* out_len) {
    size_t full = in_len & ~size_t{15};
    size_t rest = in_len - full;
    size_t n = full + (rest ? 16 : 0);
    if (*out_len < n) return false;
    if (n == 0) {
        *out_len = 0;
        return true;
    }
    EVP_CIPHER_CTX* ctx = ContextFor(key, 1);
    if (!ctx) return false;
    const auto* src = static_cast<const uint8_t*>(in);
    auto* dst = static_cast<uint8_t*>(out);
    // The last partial block is formed before the full blocks are written, as
    // `out` may be `in`.
    uint8_t last[16];
    if (rest) {
        std::memcpy(last, src + full, rest);
        std::memset(last + rest, static_cast<int>(16 - rest), 16 - rest);
    }
    if (!Blocks(ctx, src, full, dst)) return false;
    if (rest && !Blocks(ctx, last, 16, dst + full)) return false;
    *out_len = n;
    return true;
}

bool DecryptBuffer(const Key& key, const void* in, size_t in_len, void* out, size_t out_capacity) {
    if (out_capacity < in_len || in_len % 16 != 0) return false;
    if (in_len == 0) return true;
    EVP_CIPHER_CTX* ctx = ContextFor(key, 0);
    if (!ctx) return false;
    return Blocks(ctx, static_cast<const uint8_t*>(in), in_len, static_cast<uint8_t*>(out));
}

Key Md5(const void* data, size_t length) {
    Key digest{};
    unsigned int n = 0;
    EVP_Digest(data, length, digest.data(), &n, Md5Digest(), nullptr);
    return digest;
}

}  // namespace vault
