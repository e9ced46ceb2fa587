#include "service/handlers.h"

#include <charconv>

#include "online/packet.h"
#include "service/manifest.h"
#include "service/request_codec.h"

namespace service {
namespace {

bool ParseInt(const std::string& text, int64_t* value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Longest machine identifier kept; the client's are 16 characters.
constexpr size_t kMaxUuid = 64;

}  // namespace

std::string Handlers::Report(const std::string& value, const std::string& peer) {
    ServiceRequest request;
    if (!DecodeRequest(value, *key_, &request).ok()) return kFailedAnswer;
    service::Report report;
    report.uuid = request.Param("uuid");
    report.peer = peer;
    if (report.uuid.empty() || report.uuid.size() > kMaxUuid ||
        !ParseInt(request.Param("softid"), &report.softid) ||
        !ParseInt(request.Param("version"), &report.version) ||
        !ParseInt(request.Param("type"), &report.type) ||
        !ParseInt(request.Param("detail"), &report.detail) || !store_->Add(report).ok()) {
        return kFailedAnswer;
    }
    std::string answer =
        EncodeAnswer(online::Scramble, "{\"status\":\"SUCCESS\"}", request.nonce, *key_);
    return answer.empty() ? kFailedAnswer : answer;
}

std::string Handlers::QueryVersion(const std::string& value) {
    ServiceRequest request;
    Manifest manifest;
    if (!DecodeRequest(value, *key_, &request).ok() ||
        !LoadManifest(manifest_path_, &manifest).ok()) {
        return kFailedAnswer;
    }
    std::string answer = EncodeAnswer(online::Scramble | online::Checksum | online::SealedChecksum,
                                      VersionAnswerJson(manifest), request.nonce, *key_);
    return answer.empty() ? kFailedAnswer : answer;
}

}  // namespace service
