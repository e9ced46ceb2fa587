#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace online {

// A signed updater program is the program's bytes followed by an 84-byte tail:
//
//   version    4 bytes  the updater's own version, unsigned little-endian
//   signature 64 bytes  Ed25519 over  trailer (16) || version (4) || SHA-512(program) (64)
//   trailer   16 bytes  "CORVEX-ED25519-2"
//
// The signature covers a digest of the program, so a download can be checked
// while it streams to disk, and it covers the version, so a genuine older
// updater can be told from a newer one and refused (no rollback). Signing the
// trailer's name keeps a signature made for one layout from ever being read
// as another. The maker's tool (`corvex-service sign`) appends the tail.
constexpr std::string_view kUpdaterSignatureTrailer = "CORVEX-ED25519-2";
// The first layout (program, signature over the program, "CORVEX-ED25519-1")
// carries no version. It is never accepted: every updater ever signed that way
// would otherwise be a rollback target.
constexpr std::string_view kUnversionedSignatureTrailer = "CORVEX-ED25519-1";
constexpr size_t kUpdaterVersionSize = 4;
constexpr size_t kUpdaterSignatureSize = 64;
constexpr size_t kUpdaterTailSize =
    kUpdaterVersionSize + kUpdaterSignatureSize + kUpdaterSignatureTrailer.size();
// The largest signed updater (tail included) that is downloaded or signed.
constexpr uint64_t kMaxUpdaterSize = uint64_t{64} << 20;

// The bytes the signature covers, from the version and the program's SHA-512.
std::string UpdaterSignedMessage(uint32_t version, std::string_view program_sha512);

// Checks a signed updater fed to it piece by piece, keeping only the last 84
// bytes and a running SHA-512 and CRC-32, so a file of any size is checked in
// constant memory.
class UpdaterVerifier {
  public:
    UpdaterVerifier();
    ~UpdaterVerifier();
    UpdaterVerifier(const UpdaterVerifier&) = delete;
    UpdaterVerifier& operator=(const UpdaterVerifier&) = delete;

    // Feeds the next bytes of the file.
    void Update(std::string_view bytes);
    // Bytes fed so far, and the CRC-32 of all of them.
    uint64_t size() const { return size_; }
    uint32_t crc32() const { return crc_; }
    // Once the whole file is fed: whether it carries a valid signature by the
    // private half of `public_key_pem` (PEM "PUBLIC KEY", Ed25519), in the
    // current layout; then `*version` is the signed version. False for an
    // empty or unreadable key, a missing or old-layout trailer, a foreign
    // signature or any changed byte. Call once.
    bool Finish(const std::string& public_key_pem, uint32_t* version);

  private:
    EVP_MD_CTX* sha_;
    bool sha_ok_;
    std::string tail_;  // the last bytes fed, not yet hashed (at most 84 once past them)
    uint64_t size_ = 0;
    uint32_t crc_ = 0;
};

// UpdaterVerifier over a whole file in memory; `version` may be null.
bool VerifyUpdaterSignature(std::string_view signed_program, const std::string& public_key_pem,
                            uint32_t* version = nullptr);

// The maker's updater-signing public key built into this program, or "" when
// the build has none (then no downloaded updater ever verifies).
const std::string& BuiltInUpdaterPublicKey();

}  // namespace online
