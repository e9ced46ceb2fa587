#include "online/updater_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "online/build_settings.h"

namespace online {

bool VerifyUpdaterSignature(std::string_view signed_program, const std::string& public_key_pem) {
    const size_t tail = kUpdaterSignatureSize + kUpdaterSignatureTrailer.size();
    if (public_key_pem.empty() || signed_program.size() < tail ||
        !signed_program.ends_with(kUpdaterSignatureTrailer)) {
        return false;
    }
    BIO* bio = BIO_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size()));
    if (!bio) return false;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key) return false;
    bool valid = false;
    if (EVP_PKEY_is_a(key, "ED25519")) {
        size_t body = signed_program.size() - tail;
        const auto* bytes = reinterpret_cast<const unsigned char*>(signed_program.data());
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        valid = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                EVP_DigestVerify(ctx, bytes + body, kUpdaterSignatureSize, bytes, body) == 1;
        EVP_MD_CTX_free(ctx);
    }
    EVP_PKEY_free(key);
    return valid;
}

const std::string& BuiltInUpdaterPublicKey() {
    static const std::string key = CORVEX_UPDATER_PUBLIC_KEY_PEM;
    return key;
}

}  // namespace online
