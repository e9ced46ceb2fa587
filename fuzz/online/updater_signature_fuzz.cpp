// The updater check on any downloaded bytes: the tail, the version and the
// signature, fed whole and in pieces whose size the input's first byte
// chooses; both ways must give the same answer. The seed "signed" verifies
// with the key below.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/updater_signature.h"

namespace {

const std::string kPublicKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAAe+dft4Rvhe1P2lSYJ6xGUDU74EKHRk6PnSz5Ve+Wmw=\n"
    "-----END PUBLIC KEY-----\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    uint32_t whole_version = 0, piece_version = 0;
    bool whole = online::VerifyUpdaterSignature(bytes, kPublicKey, &whole_version);

    size_t piece = size > 0 ? size_t{data[0]} + 1 : 1;
    online::UpdaterVerifier verifier;
    for (size_t at = 0; at < size; at += piece) verifier.Update(bytes.substr(at, piece));
    bool pieces = verifier.Finish(kPublicKey, &piece_version);
    if (whole != pieces || whole_version != piece_version || verifier.size() != size) std::abort();
    return 0;
}
