/*
 * Appends an updater signature to a program. SignUpdater refuses empty, already-signed or
 * oversized input and loads the Ed25519 key. It signs a message built from the version and the
 * program's SHA-512 digest, then appends the version, the signature and the trailer.
 * SignUpdaterFile reads the key and the program and signs the copy in memory. It then writes only
 * the appended tail at the file's old end and syncs it, so the file's original bytes are not
 * rewritten.
 */
#include "service/updater_signer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "online/updater_signature.h"
#include "platform/file_system.h"

namespace service {

using platform::Status;

Status SignUpdater(const std::string& private_key_pem, uint32_t version, std::string* program) {
    if (program->empty()) return Status::InvalidArgument("the program is empty");
    if (program->ends_with(online::kUpdaterSignatureTrailer) ||
        program->ends_with(online::kUnversionedSignatureTrailer)) {
        return Status::InvalidArgument("the program is already signed");
    }
    // Written as a subtraction so the program size and the tail are never summed; the limit covers
    // the signed result.
    if (program->size() > online::kMaxUpdaterSize - online::kUpdaterTailSize) {
        return Status::InvalidArgument("the program is too large: a signed updater is at most " +
                                       std::to_string(online::kMaxUpdaterSize >> 20) + " MiB");
    }
    BIO* bio = BIO_new_mem_buf(private_key_pem.data(), static_cast<int>(private_key_pem.size()));
    if (!bio) return Status::IOError("out of memory");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // A null key and a non-Ed25519 key take the same path, since EVP_PKEY_free accepts null.
    if (!key || !EVP_PKEY_is_a(key, "ED25519")) {
        EVP_PKEY_free(key);
        return Status::InvalidArgument("not a PEM Ed25519 private key");
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    bool ok = EVP_Digest(program->data(), program->size(), digest, &digest_size, EVP_sha512(),
                         nullptr) == 1;
    std::string message = online::UpdaterSignedMessage(
        version, std::string_view(reinterpret_cast<const char*>(digest), digest_size));
    unsigned char signature[online::kUpdaterSignatureSize];
    size_t length = sizeof(signature);
    // Ed25519 signs in one shot: the digest argument is null and EVP_DigestSign takes the whole
    // message.
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // After any failure, `ok` short-circuits every later step; a signature of any other length
    // also fails.
    ok = ok && ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
         EVP_DigestSign(ctx, signature, &length,
                        reinterpret_cast<const unsigned char*>(message.data()),
                        message.size()) == 1 &&
         length == sizeof(signature);
    // Both are freed on every path before the result is checked.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok) return Status::IOError("signing failed");
    // The tail: the version (the message's bytes after its trailer), signature, trailer.
    program->append(message, online::kUpdaterSignatureTrailer.size(), online::kUpdaterVersionSize);
    program->append(reinterpret_cast<const char*>(signature), sizeof(signature));
    program->append(online::kUpdaterSignatureTrailer);
    return Status::Ok();
}

Status SignUpdaterFile(const std::string& key_path, uint32_t version,
                       const std::string& file_path) {
    platform::FileSystem* fs = platform::FileSystem::Default();
    std::string pem, program;
    Status s = platform::ReadWholeFile(fs, key_path, &pem, 65536);
    if (!s.ok()) return s;
    // One byte over the limit is enough to refuse a program that is too large.
    s = platform::ReadWholeFile(fs, file_path, &program, online::kMaxUpdaterSize + 1);
    if (!s.ok()) return s;
    // Kept so that only the bytes SignUpdater appends are written back.
    const size_t original = program.size();
    s = SignUpdater(pem, version, &program);
    if (!s.ok()) return Status::InvalidArgument(file_path + ": " + s.message());
    std::unique_ptr<platform::File> file;
    s = fs->Open(file_path, platform::OpenMode::kReadWrite, &file);
    if (!s.ok()) return s;
    s = file->WriteAt(static_cast<int64_t>(original), program.data() + original,
                      program.size() - original);
    if (s.ok()) s = file->Sync();
    return s;
}

}  // namespace service
