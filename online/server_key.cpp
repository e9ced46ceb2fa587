#include "online/server_key.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "online/base64.h"
#include "online/build_settings.h"
#include "online/rsa_operation.h"
#include "vault/checksum.h"

namespace online {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Reads a PEM "PUBLIC KEY" that must be an RSA key of at most `max_bytes`.
Pkey ReadRsaPublicKey(const std::string& pem, int max_bytes) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return nullptr;
    Pkey key(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) return nullptr;
    int size = EVP_PKEY_get_size(key.get());
    if (size <= 0 || size > max_bytes) return nullptr;
    return key;
}

}  // namespace

std::string UnscrambleKeyText(std::string_view scrambled_base64) {
    std::string text = Base64Decode(scrambled_base64);
    vault::ScrambleBytes(text.data(), text.size());
    return text;
}

const std::string& ServerPublicKey() {
    // Never destroyed: the detached online-services thread may still read it
    // while the process exits and runs its static destructors.
    static const std::string* const key =
        new std::string(UnscrambleKeyText(CORVEX_SCRAMBLED_SERVICE_KEY));
    return *key;
}

bool RsaSealWithPublicKey(const std::string& pem, std::string_view data, std::string* block) {
    Pkey key = ReadRsaPublicKey(pem, 256);
    return RsaPkcs1Operation(key.get(), EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, data, block);
}

bool RsaRecoverWithPublicKey(const std::string& pem, std::string_view block, std::string* data) {
    Pkey key = ReadRsaPublicKey(pem, 128);
    return RsaPkcs1Operation(key.get(), EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover,
                             block, data);
}

}  // namespace online
