#pragma once

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>
#include <string_view>

namespace online {

// One RSA operation with PKCS #1 v1.5 padding through an EVP pair: `init`
// and `run` are e.g. EVP_PKEY_encrypt_init and EVP_PKEY_encrypt. Stores the
// result in *out; false when any step fails.
template <typename Init, typename Run>
bool RsaPkcs1Operation(EVP_PKEY* key, Init init, Run run, std::string_view in, std::string* out) {
    if (!key) return false;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    if (!ctx) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    size_t len = 0;
    bool ok = init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
              run(ctx, nullptr, &len, p, in.size()) > 0;
    if (ok) {
        out->assign(len, '\0');
        ok = run(ctx, reinterpret_cast<unsigned char*>(out->data()), &len, p, in.size()) > 0;
        if (ok) out->resize(len);
    }
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

}  // namespace online
