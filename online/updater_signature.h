#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace online {

// A signed updater program is the program's bytes, then the 64-byte Ed25519
// signature over exactly those bytes, then this 16-byte trailer naming the
// format. The maker's tool appends both; Corvex checks them before a
// downloaded updater is written or started.
constexpr std::string_view kUpdaterSignatureTrailer = "CORVEX-ED25519-1";
constexpr size_t kUpdaterSignatureSize = 64;

// Whether `signed_program` carries a valid signature made with the private
// half of `public_key_pem` (PEM "PUBLIC KEY", Ed25519). False for an empty or
// unreadable key, a missing trailer, a foreign signature or any changed byte.
bool VerifyUpdaterSignature(std::string_view signed_program, const std::string& public_key_pem);

// The maker's updater-signing public key built into this program, or "" when
// the build has none (then no downloaded updater ever verifies).
const std::string& BuiltInUpdaterPublicKey();

}  // namespace online
