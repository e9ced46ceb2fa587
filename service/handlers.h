#pragma once

#include <string>

#include "service/report_store.h"
#include "service/service_key.h"

namespace service {

// The two pages of the service, without HTTP around them: each takes the
// request's `v_` value and returns the body of the HTTP 200 answer, which is
// kFailedAnswer whenever the request does not unpack, check out or carry
// what the page needs.
class Handlers {
  public:
    Handlers(const ServiceKey* key, ReportStore* store, std::string manifest_path)
        : key_(key), store_(store), manifest_path_(std::move(manifest_path)) {}

    // /client/reportlog: records uuid, softid, version, type, detail and the
    // peer's address; answers {"status":"SUCCESS"} (flags Scramble).
    std::string Report(const std::string& value, const std::string& peer);

    // /client/queryversion: answers the manifest read afresh, with flags 7
    // (the CRC signed with the service key).
    std::string QueryVersion(const std::string& value);

  private:
    const ServiceKey* key_;
    ReportStore* store_;
    std::string manifest_path_;
};

}  // namespace service
