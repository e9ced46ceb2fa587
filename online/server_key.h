#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace online {

// The web service's RSA public key as PEM text ("PUBLIC KEY", 1024-bit), made
// once, on first use, from the scrambled Base64 form built into the program.
// Thread-safe; the text never changes afterwards.
const std::string& ServerPublicKey();

// Reverses the built-in form: Base64-decodes `scrambled_base64` and
// unscrambles the bytes.
std::string UnscrambleKeyText(std::string_view scrambled_base64);

// Encrypts `data` with the RSA public key in `pem` and PKCS #1 v1.5
// encryption padding into *block (as long as the key). Fails when the key
// cannot be read, is not RSA, is larger than 2048 bits, or encryption fails.
bool RsaSealWithPublicKey(const std::string& pem, std::string_view data, std::string* block);

// Recovers the data signed into the 128-byte `block` (RSA public
// "decryption" with PKCS #1 v1.5 signature padding). Fails when the key
// cannot be read, is larger than 1024 bits, or the block does not verify.
bool RsaRecoverWithPublicKey(const std::string& pem, std::string_view block, std::string* data);

}  // namespace online
