/*
 * Turns a password into the vault key and the header's verifier by hashing, and stores or recovers
 * the password as an encrypted blob in the header. DeriveKey hashes the password bytes, and
 * MakeVerifier hashes that key again. SetUnlockBlob and RecoverPassword are inverse steps under
 * the same digest.
 */
#include "vault/keys.h"

#include <cstring>

namespace vault {

using platform::Status;

Key DeriveKey(std::string_view password_bytes) { return Md5(password_bytes); }

Key MakeVerifier(const Key& key) { return Md5(key.data(), key.size()); }

Status SetUnlockBlob(std::string_view password_bytes, const Key& digest, VaultHeader* header) {
    if (password_bytes.size() > kMaxPasswordBytes)
        return Status::InvalidArgument("the password is longer than 30 bytes");
    // The array starts zeroed, so after the copy the byte at password_bytes.size() is already the
    // NUL that plain_len counts; a 7-byte password gives plain_len 8.
    std::array<uint8_t, kUnlockBlobCapacity> plain{};
    std::memcpy(plain.data(), password_bytes.data(), password_bytes.size());
    size_t plain_len = password_bytes.size() + 1;  // with its NUL
    std::array<uint8_t, kUnlockBlobCapacity> blob{};
    // blob_len goes in as the room in blob and comes back as the encrypted length that is stored.
    size_t blob_len = blob.size();
    if (!EncryptBuffer(digest, plain.data(), plain_len, blob.data(), &blob_len))
        return Status::IOError("cannot encrypt the unlock blob");
    header->unlockBlob = blob;
    header->unlockBlobLength = static_cast<int32_t>(blob_len);
    return Status::Ok();
}

Status RecoverPassword(const VaultHeader& header, const Key& digest, std::string* password_bytes) {
    if (header.unlockBlobLength == 0) return Status::NotFound("the vault has no unlock file");
    // The length is checked before decrypting: it must be whole 16-byte blocks inside the array,
    // so a length of 20 is rejected.
    if (header.unlockBlobLength < 0 ||
        static_cast<size_t>(header.unlockBlobLength) > kUnlockBlobCapacity ||
        header.unlockBlobLength % 16 != 0) {
        return Status::Corruption("the vault's unlock blob has an impossible length");
    }
    std::array<uint8_t, kUnlockBlobCapacity> plain{};
    size_t n = static_cast<size_t>(header.unlockBlobLength);
    if (!DecryptBuffer(digest, header.unlockBlob.data(), n, plain.data(), plain.size()))
        return Status::IOError("cannot decrypt the unlock blob");
    // The search stays within the n decrypted bytes, and a missing NUL is treated as a blob that
    // does not fit this vault.
    const void* nul = std::memchr(plain.data(), 0, n);
    if (!nul) return Status::Corruption("the unlock file does not fit this vault");
    password_bytes->assign(reinterpret_cast<const char*>(plain.data()),
                           static_cast<size_t>(static_cast<const uint8_t*>(nul) - plain.data()));
    return Status::Ok();
}

}  // namespace vault
