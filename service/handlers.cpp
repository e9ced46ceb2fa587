/*
 * Turns the `v_` value of the two client pages into answer bodies. Each request is unpacked with
 * the service key. A report is checked against the few forms a client sends and queued in the
 * report store. Each answer is sealed with that request's own nonce. Bad packets, invalid reports
 * and unstored reports are counted in atomic counters, because the store's writer thread bumps
 * `not_stored` while page threads bump the others.
 */
#include "service/handlers.h"

#include <charconv>
#include <future>

#include "online/packet.h"
#include "service/manifest.h"

namespace service {
namespace {

// Longest machine identifier kept; the application's are 16 characters, the
// uninstaller's default is "uninstall".
constexpr size_t kMaxUuid = 64;
constexpr int64_t kIntMax = 2147483647;

// A number as a client formats it with "%d": digits without sign, leading
// zero or padding, within [low, high].
bool ParseNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    // Ten digits at most keeps every value inside int64 before the range test: "2147483648"
    // parses, then fails the high bound; "0" passes but "007" does not.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    std::from_chars(text.data(), text.data() + text.size(), *value);
    return *value >= low && *value <= high;
}

bool IsUuid(const std::string& uuid) {
    if (uuid.empty() || uuid.size() > kMaxUuid) return false;
    for (char c : uuid) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.' || c == '~';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string RefusalCounts::Describe() const {
    return "bad packet " + std::to_string(bad_packet) + ", invalid report " +
           std::to_string(invalid_report) + ", not stored " + std::to_string(not_stored);
}

bool ReadReport(const ServiceRequest& request, service::Report* report) {
    report->uuid = request.Param("uuid");
    if (!IsUuid(report->uuid) ||
        !ParseNumber(request.Param("softid"), 1, kIntMax, &report->softid) ||
        !ParseNumber(request.Param("version"), 1, kIntMax, &report->version) ||
        !ParseNumber(request.Param("type"), 0, kIntMax, &report->type) ||
        !ParseNumber(request.Param("detail"), 0, kIntMax, &report->detail)) {
        return false;
    }
    if (report->type == 6) return true;
    int64_t d = report->detail;
    return report->type == 2 && (d == 133 || d == 134 || d == 165);
}

std::shared_ptr<ReportStore::Ticket> Handlers::Report(const std::string& value,
                                                      const std::string& peer, Answer answer) {
    ServiceRequest request;
    // A packet that does not unpack yields no usable nonce, so the refusal is the fixed
    // kFailedAnswer rather than a sealed answer.
    if (!DecodeRequest(value, *key_, &request).ok()) {
        ++refusals_.bad_packet;
        answer(kFailedAnswer);
        return nullptr;
    }
    service::Report report;
    report.peer = peer;
    if (!ReadReport(request, &report)) {
        ++refusals_.invalid_report;
        answer(kFailedAnswer);
        return nullptr;
    }
    // The callback runs later on the store's writer thread, so it takes the nonce by value and
    // moves `answer` in; `this` and `key_` must outlive every queued report.
    return store_->Add(report, [this, nonce = request.nonce,
                         answer = std::move(answer)](const platform::Status& stored) {
        if (!stored.ok()) {
            ++refusals_.not_stored;
            return answer(kFailedAnswer);
        }
        // An answer that fails to encode goes out as kFailedAnswer, yet the report stays committed
        // and is not counted as refused.
        std::string body = EncodeAnswer(online::Scramble, "{\"status\":\"SUCCESS\"}", nonce, *key_);
        answer(body.empty() ? kFailedAnswer : body);
    });
}

std::string Handlers::Report(const std::string& value, const std::string& peer) {
    std::promise<std::string> body;
    // The promise lives in this frame and get() blocks until the callback sets it, here for a
    // refusal or on the writer thread after the commit; the ticket is dropped.
    Report(value, peer, [&body](std::string b) { body.set_value(std::move(b)); });
    return body.get_future().get();
}

std::string Handlers::QueryVersion(const std::string& value) {
    ServiceRequest request;
    Manifest manifest;
    if (!DecodeRequest(value, *key_, &request).ok()) {
        ++refusals_.bad_packet;
        return kFailedAnswer;
    }
    // The manifest is read again for every request; one that fails to load answers kFailedAnswer
    // without adding to any refusal count.
    if (!LoadManifest(manifest_path_, &manifest).ok()) return kFailedAnswer;
    std::string answer = EncodeAnswer(online::Scramble | online::Checksum | online::SealedChecksum,
                                      VersionAnswerJson(manifest), request.nonce, *key_);
    return answer.empty() ? kFailedAnswer : answer;
}

}  // namespace service
