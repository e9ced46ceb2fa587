/*
 * Checks a signed updater in one pass. Update feeds every byte to a running CRC-32 and holds back
 * the last 84 bytes, hashing with SHA-512 only what is surely program. Finish reads the version
 * from the held tail, rebuilds the signed message from trailer, version and digest, and verifies
 * the Ed25519 signature with the given PEM key. The digest can be finished once, so Finish comes
 * once, after the last Update.
 */
#include "online/updater_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zlib.h>

#include "online/build_settings.h"

namespace online {

std::string UpdaterSignedMessage(uint32_t version, std::string_view program_sha512) {
    std::string message(kUpdaterSignatureTrailer);
    // The version goes low byte first, as Finish reads it back: 0x01020304 gives the bytes 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i) message.push_back(static_cast<char>((version >> (8 * i)) & 0xFF));
    message.append(program_sha512);
    return message;
}

UpdaterVerifier::UpdaterVerifier() : sha_(EVP_MD_CTX_new()) {
    // A failed allocation or init is kept in sha_ok_, so Update stops hashing and Finish fails.
    sha_ok_ = sha_ && EVP_DigestInit_ex(sha_, EVP_sha512(), nullptr) == 1;
    crc_ = static_cast<uint32_t>(::crc32(0L, Z_NULL, 0));
}

UpdaterVerifier::~UpdaterVerifier() { EVP_MD_CTX_free(sha_); }

void UpdaterVerifier::Update(std::string_view bytes) {
    size_ += bytes.size();
    // Pieces stay far below zlib's UINT_MAX a call (transfer chunks, read buffers).
    for (std::string_view rest = bytes; !rest.empty();) {
        std::string_view piece = rest.substr(0, 1u << 30);
        crc_ = static_cast<uint32_t>(::crc32(crc_, reinterpret_cast<const Bytef*>(piece.data()),
                                             static_cast<uInt>(piece.size())));
        rest.remove_prefix(piece.size());
    }
    // Everything but the last kUpdaterTailSize bytes seen is program: hash it.
    auto hash = [this](std::string_view program) {
        if (sha_ok_ && !program.empty()) {
            sha_ok_ = EVP_DigestUpdate(sha_, program.data(), program.size()) == 1;
        }
    };
    // A chunk of 84 bytes or more makes the old tail and all but the chunk's last 84 bytes
    // program; e.g. a 100-byte chunk hashes the old tail and 16 bytes, keeping 84.
    if (bytes.size() >= kUpdaterTailSize) {
        hash(tail_);
        hash(bytes.substr(0, bytes.size() - kUpdaterTailSize));
        tail_.assign(bytes.substr(bytes.size() - kUpdaterTailSize));
    } else {
        tail_.append(bytes);
        // A short chunk lengthens the tail, and its oldest bytes past 84 are hashed in order; e.g.
        // 84 held plus 10 new hashes 10.
        if (tail_.size() > kUpdaterTailSize) {
            size_t excess = tail_.size() - kUpdaterTailSize;
            hash(std::string_view(tail_).substr(0, excess));
            tail_.erase(0, excess);
        }
    }
}

bool UpdaterVerifier::Finish(const std::string& public_key_pem, uint32_t* version) {
    // Fewer than 84 bytes fed, or the old trailer, fails here before the key is read.
    if (public_key_pem.empty() || !sha_ok_ || tail_.size() != kUpdaterTailSize ||
        !tail_.ends_with(kUpdaterSignatureTrailer)) {
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (EVP_DigestFinal_ex(sha_, digest, &digest_size) != 1) return false;
    sha_ok_ = false;  // the digest is spent

    const auto* tail = reinterpret_cast<const unsigned char*>(tail_.data());
    uint32_t signed_version = 0;
    for (size_t i = 0; i < kUpdaterVersionSize; ++i) signed_version |= uint32_t{tail[i]} << (8 * i);
    std::string message = UpdaterSignedMessage(
        signed_version, std::string_view(reinterpret_cast<const char*>(digest), digest_size));

    BIO* bio = BIO_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size()));
    if (!bio) return false;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key) return false;
    bool valid = false;
    // Any other key type leaves valid false.
    if (EVP_PKEY_is_a(key, "ED25519")) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        valid = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                EVP_DigestVerify(ctx, tail + kUpdaterVersionSize, kUpdaterSignatureSize,
                                 reinterpret_cast<const unsigned char*>(message.data()),
                                 message.size()) == 1;
        EVP_MD_CTX_free(ctx);
    }
    EVP_PKEY_free(key);
    // *version is set only on success; a null pointer skips it.
    if (valid && version) *version = signed_version;
    return valid;
}

bool VerifyUpdaterSignature(std::string_view signed_program, const std::string& public_key_pem,
                            uint32_t* version) {
    UpdaterVerifier verifier;
    verifier.Update(signed_program);
    return verifier.Finish(public_key_pem, version);
}

const std::string& BuiltInUpdaterPublicKey() {
    static const std::string key = CORVEX_UPDATER_PUBLIC_KEY_PEM;
    return key;
}

}  // namespace online
