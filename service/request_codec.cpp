/*
 * Unpacks a client's `v_` value into a ServiceRequest and packs answers. DecodeRequest checks the
 * value's length and Base64 form before decoding it. It then opens the sealed checksum through a
 * callback that RSA-decrypts it with the key, splits the text into parameters and requires a valid
 * nonce. EncodeAnswer appends the nonce object to the JSON, packs it with a signing callback and
 * Base64-encodes the packet.
 */
#include "service/request_codec.h"

#include "online/base64.h"
#include "online/packet.h"

namespace service {
namespace {

// An optional leading "-" is dropped before the checks, so "-123" passes but "-" alone fails.
bool IsNonce(std::string_view nonce) {
    if (nonce.starts_with('-')) nonce.remove_prefix(1);
    if (nonce.empty() || nonce.size() > 49) return false;
    for (char c : nonce) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Whether `text` is only Base64 characters with at most two "=" at its end.
bool IsBase64Text(std::string_view text) {
    // Padding may only end the text: "QQ==" passes, "Q=Q=" fails, and "QQ=" fails the length
    // check.
    size_t padding = 0;
    for (char c : text) {
        bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            ++padding;
        } else if (!alphabet || padding > 0) {
            return false;
        }
    }
    return padding <= 2 && text.size() % 4 == 0;
}

}  // namespace

std::string ServiceRequest::Param(std::string_view name) const {
    for (const auto& [key, value] : params) {
        if (key == name) return value;
    }
    return "";
}

platform::Status DecodeRequest(std::string_view value, const ServiceKey& key,
                               ServiceRequest* request) {
    using platform::Status;
    if (value.size() > kMaxRequestValue) return Status::InvalidArgument("request too long");
    if (!IsBase64Text(value)) return Status::Corruption("not Base64");
    std::string bytes = online::Base64Decode(value);
    // The decrypted block must be exactly 4 bytes, read little-endian as the CRC.
    auto open_sealed = [&key](std::string_view block, uint32_t* crc) {
        std::string data;
        if (!key.Decrypt(block, &data) || data.size() != 4) return false;
        *crc = online::ReadLittleEndian32(data.data());
        return true;
    };
    request->params.clear();
    request->nonce.clear();
    if (!online::UnpackPacket(bytes, open_sealed, &request->flags, &request->text)) {
        return Status::Corruption("packet does not unpack or its checksum is wrong");
    }
    std::string_view rest = request->text;
    // Splits at "&", then at the first "=": "a=1&b&c=x=y" gives (a,1), (b,""), (c,"x=y").
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view part = rest.substr(0, amp);
        size_t eq = part.find('=');
        std::string name(part.substr(0, eq));
        std::string val(eq == std::string_view::npos ? "" : part.substr(eq + 1));
        // A later nonce overwrites an earlier one, while Param returns the first.
        if (name == "nonce") request->nonce = val;
        request->params.emplace_back(std::move(name), std::move(val));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    if (!IsNonce(request->nonce)) return Status::InvalidArgument("missing or malformed nonce");
    return Status::Ok();
}

std::string EncodeAnswer(uint32_t flags, std::string_view json, const std::string& nonce,
                         const ServiceKey& key) {
    std::string text(json);
    // For example, {"a":1} becomes {"a":1}{"nonce":"123"}.
    text += "{\"nonce\":\"" + nonce + "\"}";
    auto seal = [&key](std::string_view crc, std::string* block) { return key.Sign(crc, block); };
    std::string packet;
    if (!online::PackPacket(flags, text, seal, &packet)) return "";
    return online::Base64Encode(packet);
}

}  // namespace service
