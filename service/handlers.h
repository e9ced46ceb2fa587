#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "service/report_store.h"
#include "service/request_codec.h"
#include "service/service_key.h"

namespace service {

// Why requests were refused, counted since the service started.
struct RefusalCounts {
    std::atomic<uint64_t> bad_packet{0};      // did not unpack (Base64, checksum, nonce, size)
    std::atomic<uint64_t> invalid_report{0};  // unpacked, but not a report a client sends
    std::atomic<uint64_t> not_stored{0};      // the database failed
    // "bad packet 2, invalid report 1, not stored 0"
    std::string Describe() const;
    uint64_t Total() const { return bad_packet + invalid_report + not_stored; }
};

// Reads the report a client sent: uuid is 1 to 64 characters of the URL-safe
// set (letters, digits, "-", "_", ".", "~"), softid and version are 1 to
// 2147483647, type is 6 (usage; detail 0 to 2147483647) or 2 (uninstall;
// detail 133, 134 or 165), each number in plain decimal. False for anything
// else.
bool ReadReport(const ServiceRequest& request, Report* report);

// The two pages of the service, without HTTP around them: each takes the
// request's `v_` value and gives the body of the HTTP 200 answer, which is
// kFailedAnswer whenever the request does not unpack, check out or carry
// what the page needs.
class Handlers {
  public:
    using Answer = std::function<void(std::string body)>;

    Handlers(const ServiceKey* key, ReportStore* store, std::string manifest_path)
        : key_(key), store_(store), manifest_path_(std::move(manifest_path)) {}

    // /client/reportlog: records uuid, softid, version, type, detail and the
    // peer's address; answers {"status":"SUCCESS"} (flags Scramble) once the
    // report is committed. `answer` runs on this thread for a refusal and on
    // the store's writer thread otherwise; then the report's ticket is
    // returned (null for a refusal), with which a caller that stops waiting
    // takes the report back while it is still queued.
    std::shared_ptr<ReportStore::Ticket> Report(const std::string& value, const std::string& peer,
                                                Answer answer);
    // Report, waiting for the answer.
    std::string Report(const std::string& value, const std::string& peer);

    // /client/queryversion: answers the manifest read afresh, with flags 7
    // (the CRC signed with the service key).
    std::string QueryVersion(const std::string& value);

    // A request whose `v_` value is over kMaxRequestValue, refused before
    // it is looked at.
    std::string Oversized() {
        ++refusals_.bad_packet;
        return kFailedAnswer;
    }

    // A report given up before it was stored: too many waiting already, or
    // the database did not commit it in time. The client sends it again.
    std::string NotStored() {
        ++refusals_.not_stored;
        return kFailedAnswer;
    }

    const RefusalCounts& refusals() const { return refusals_; }

  private:
    const ServiceKey* key_;
    ReportStore* store_;
    std::string manifest_path_;
    RefusalCounts refusals_;
};

}  // namespace service
