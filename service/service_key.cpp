/*
 * Holds an OpenSSL private key that Impl frees. LoadPem parses PEM text, accepts only a 128-byte
 * RSA key and swaps it in. LoadFile reads at most 65536 bytes and prefixes errors with the path.
 * Decrypt and Sign pass the key, with OpenSSL's matching init and operation functions, to
 * online::RsaPkcs1Operation.
 */
#include "service/service_key.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "online/rsa_operation.h"
#include "platform/file_system.h"

namespace service {

struct ServiceKey::Impl {
    EVP_PKEY* key = nullptr;
    ~Impl() { EVP_PKEY_free(key); }
};

ServiceKey::ServiceKey() : impl_(std::make_unique<Impl>()) {}
ServiceKey::~ServiceKey() = default;

platform::Status ServiceKey::LoadPem(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return platform::Status::IOError("out of memory");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    // The key no longer depends on the buffer once it is read, so the buffer is freed at once.
    BIO_free(bio);
    if (!key) return platform::Status::InvalidArgument("not a PEM private key");
    // The packet layout holds a 128-byte RSA block: only a 1024-bit key fits.
    if (!EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_get_size(key) != 128) {
        EVP_PKEY_free(key);
        return platform::Status::InvalidArgument("not a 1024-bit RSA key");
    }
    // The old key is freed only after the new one passes, so a failed load keeps it.
    EVP_PKEY_free(impl_->key);
    impl_->key = key;
    return platform::Status::Ok();
}

platform::Status ServiceKey::LoadFile(const std::string& path) {
    std::string pem;
    platform::Status s =
        platform::ReadWholeFile(platform::FileSystem::Default(), path, &pem, 65536);
    if (!s.ok()) return s;
    s = LoadPem(pem);
    if (!s.ok()) return platform::Status::InvalidArgument(path + ": " + s.message());
    return s;
}

size_t ServiceKey::size() const {
    return impl_->key ? static_cast<size_t>(EVP_PKEY_get_size(impl_->key)) : 0;
}

bool ServiceKey::Decrypt(std::string_view block, std::string* data) const {
    // A block whose length differs from the key's is refused before OpenSSL is called.
    if (block.size() != size()) return false;
    return online::RsaPkcs1Operation(impl_->key, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, block,
                                     data);
}

bool ServiceKey::Sign(std::string_view data, std::string* block) const {
    return online::RsaPkcs1Operation(impl_->key, EVP_PKEY_sign_init, EVP_PKEY_sign, data, block);
}

}  // namespace service
