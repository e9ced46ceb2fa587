#include "vault/unlock_digest.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "vault/file_layout.h"

namespace vault {

using platform::Status;

namespace {

struct MdContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

const EVP_MD* Md5Algorithm() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}

bool Hash(EVP_MD_CTX* ctx, const void* data, size_t n, Key* out) {
    unsigned int len = 0;
    return EVP_DigestInit_ex2(ctx, Md5Algorithm(), nullptr) == 1 &&
           EVP_DigestUpdate(ctx, data, n) == 1 && EVP_DigestFinal_ex(ctx, out->data(), &len) == 1;
}

}  // namespace

Status UnlockFileDigest(platform::FileSystem* fs, const std::string& path, Key* digest) {
    std::unique_ptr<platform::File> file;
    Status s = fs->Open(path, platform::OpenMode::kRead, &file);
    if (!s.ok()) return s;
    int64_t size = 0;
    if (!(s = file->Size(&size)).ok()) return s;

    MdContext chunk_ctx(EVP_MD_CTX_new());
    MdContext list_ctx(EVP_MD_CTX_new());
    if (!chunk_ctx || !list_ctx || !Md5Algorithm() ||
        EVP_DigestInit_ex2(list_ctx.get(), Md5Algorithm(), nullptr) != 1) {
        return Status::IOError("MD5 is not available");
    }
    // Reads of four chunks: fewer calls than one per chunk, yet small enough
    // to stay in the processor cache while they are hashed (larger reads
    // measured slower). Each 16,384-byte chunk is still hashed on its own,
    // and the list of chunk digests is hashed as it grows.
    constexpr size_t kReadSize = 4 * kChunkSize;
    std::vector<uint8_t> buffer(kReadSize);
    Key first{};
    int64_t chunks = 0;
    for (;;) {
        size_t got = 0;
        s = file->Read(buffer.data(), buffer.size(), &got);
        if (!s.ok()) return s;
        for (size_t at = 0; at < got; at += kChunkSize) {
            Key d;
            if (!Hash(chunk_ctx.get(), buffer.data() + at, std::min(kChunkSize, got - at), &d) ||
                EVP_DigestUpdate(list_ctx.get(), d.data(), d.size()) != 1) {
                return Status::IOError("MD5 failed");
            }
            if (chunks++ == 0) first = d;
        }
        if (got < buffer.size()) break;
    }
    if (chunks == 0)
        return Status::InvalidArgument(path + " is empty and cannot serve as unlock file");
    if (chunks == 1) {
        *digest = first;
        return Status::Ok();
    }
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(list_ctx.get(), digest->data(), &len) != 1)
        return Status::IOError("MD5 failed");
    return Status::Ok();
}

}  // namespace vault
