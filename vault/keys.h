#pragma once

// How a password becomes the vault key, how the key is checked against the
// header without storing it, and how an unlock file recovers the password.

#include <string>
#include <string_view>

#include "platform/status.h"
#include "vault/cipher.h"
#include "vault/file_layout.h"

namespace vault {

// Vault passwords are stored bytes (GB18030) of at least 6 and at most 30
// bytes: the unlock blob (password and NUL, padded) holds 32.
inline constexpr size_t kMinPasswordBytes = 6;
inline constexpr size_t kMaxPasswordBytes = 30;

// The vault key: MD5 of the password's stored bytes (without NUL).
Key DeriveKey(std::string_view password_bytes);
// The header's verifier: MD5 of the vault key.
Key MakeVerifier(const Key& key);

// Encrypts the password and its NUL under `digest` into header->unlockBlob and
// sets unlockBlobLength (16 or 32). InvalidArgument when the password is too
// long for the blob.
platform::Status SetUnlockBlob(std::string_view password_bytes, const Key& digest,
                               VaultHeader* header);
// Decrypts the header's unlock blob under `digest` and gives the password
// bytes up to the first NUL. Corruption when the blob holds no NUL (the wrong
// file) or has no valid length; NotFound when the vault has no unlock file.
platform::Status RecoverPassword(const VaultHeader& header, const Key& digest,
                                 std::string* password_bytes);

}  // namespace vault
