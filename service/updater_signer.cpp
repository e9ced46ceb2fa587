#include "service/updater_signer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "online/updater_signature.h"
#include "platform/file_system.h"

namespace service {

using platform::Status;

Status SignUpdater(const std::string& private_key_pem, std::string* program) {
    if (program->ends_with(online::kUpdaterSignatureTrailer)) {
        return Status::InvalidArgument("the program is already signed");
    }
    BIO* bio = BIO_new_mem_buf(private_key_pem.data(), static_cast<int>(private_key_pem.size()));
    if (!bio) return Status::IOError("out of memory");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key || !EVP_PKEY_is_a(key, "ED25519")) {
        EVP_PKEY_free(key);
        return Status::InvalidArgument("not a PEM Ed25519 private key");
    }
    unsigned char signature[online::kUpdaterSignatureSize];
    size_t length = sizeof(signature);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestSign(ctx, signature, &length,
                             reinterpret_cast<const unsigned char*>(program->data()),
                             program->size()) == 1 &&
              length == sizeof(signature);
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok) return Status::IOError("signing failed");
    program->append(reinterpret_cast<const char*>(signature), sizeof(signature));
    program->append(online::kUpdaterSignatureTrailer);
    return Status::Ok();
}

Status SignUpdaterFile(const std::string& key_path, const std::string& file_path) {
    platform::FileSystem* fs = platform::FileSystem::Default();
    std::string pem, program;
    Status s = platform::ReadWholeFile(fs, key_path, &pem, 65536);
    if (!s.ok()) return s;
    s = platform::ReadWholeFile(fs, file_path, &program);
    if (!s.ok()) return s;
    const size_t original = program.size();
    s = SignUpdater(pem, &program);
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
