#include "online/base64.h"
#include "online/request_client.h"
#include "online/server_key.h"

namespace online {
namespace {

constexpr std::string_view kFailedStatus = "\"status\":\"FAILED\"";

// Opens the signed block of an answer with the service's public key.
bool RecoverSignedCrc(std::string_view block, uint32_t* crc) {
    std::string data;
    if (!RsaRecoverWithPublicKey(ServerPublicKey(), block, &data) || data.size() < 4) {
        return false;
    }
    *crc = ReadLittleEndian32(data.data());
    return true;
}

}  // namespace

int CheckResponse(uint32_t flags, const std::string& nonce, std::string_view answer,
                  std::string* payload) {
    if (answer.find(kFailedStatus) != std::string_view::npos) {
        payload->assign(answer);
        return 1;
    }
    std::string bytes = Base64Decode(answer);
    uint32_t answer_flags = 0;
    std::string text;
    if (!UnpackPacket(bytes, RecoverSignedCrc, &answer_flags, &text)) return 0;
    // A sealed request needs a sealed answer: anyone can make the other kinds.
    if ((flags & SealedChecksum) && !(answer_flags & SealedChecksum)) return 0;
    size_t brace = text.rfind('{');
    if (brace == std::string::npos) return 0;
    std::string_view tail = std::string_view(text).substr(brace);
    if (!tail.starts_with("{\"nonce\":\"")) return 0;
    std::string nonce_object = "{\"nonce\":\"" + nonce + "\"}";
    if (!tail.starts_with(nonce_object) && text.find(kFailedStatus) == std::string::npos) {
        return 0;
    }
    payload->assign(text, 0, brace);
    return 1;
}

}  // namespace online
