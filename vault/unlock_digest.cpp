#include "vault/unlock_digest.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "vault/file_layout.h"

namespace vault {

using platform::Status;

Status UnlockFileDigest(platform::FileSystem* fs, const std::string& path, Key* digest) {
    std::unique_ptr<platform::File> file;
    Status s = fs->Open(path, platform::OpenMode::kRead, &file);
    if (!s.ok()) return s;
    int64_t size = 0;
    if (!(s = file->Size(&size)).ok()) return s;

    // Reads go in large pieces (fewer calls); each 16,384-byte chunk of the
    // file is still hashed on its own, so the digest is the same.
    constexpr size_t kReadSize = 64 * kChunkSize;
    std::vector<uint8_t> buffer(kReadSize);
    std::string chunk_digests;
    for (;;) {
        size_t got = 0;
        s = file->Read(buffer.data(), buffer.size(), &got);
        if (!s.ok()) return s;
        for (size_t at = 0; at < got; at += kChunkSize) {
            size_t n = std::min(kChunkSize, got - at);
            Key d = Md5(buffer.data() + at, n);
            chunk_digests.append(reinterpret_cast<const char*>(d.data()), d.size());
        }
        if (got < buffer.size()) break;
    }
    if (chunk_digests.empty())
        return Status::InvalidArgument(path + " is empty and cannot serve as unlock file");
    if (chunk_digests.size() == digest->size()) {
        std::memcpy(digest->data(), chunk_digests.data(), digest->size());
    } else {
        *digest = Md5(chunk_digests);
    }
    return Status::Ok();
}

}  // namespace vault
