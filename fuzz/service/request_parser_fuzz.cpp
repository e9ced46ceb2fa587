// The service's unpacking of a request's `v_` value, then both pages'
// handling of it (reading a report, packing an answer), with the development
// key; and the lossless JSON text of whatever bytes a stored field holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "service/handlers.h"
#include "service/report_json.h"
#include "service/request_codec.h"
#include "service/service_key.h"

namespace {

const service::ServiceKey& Key() {
    static service::ServiceKey* key = [] {
        auto* k = new service::ServiceKey;
        if (!k->LoadFile(CORVEX_DEV_RSA_PRIVATE_KEY).ok()) __builtin_trap();
        return k;
    }();
    return *key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string value(reinterpret_cast<const char*>(data), size);
    service::ServiceRequest request;
    if (service::DecodeRequest(value, Key(), &request).ok()) {
        service::Report report;
        if (service::ReadReport(request, &report) && report.uuid.empty()) __builtin_trap();
        service::EncodeAnswer(request.flags, "{\"status\":\"SUCCESS\"}", request.nonce, Key());
    }
    // Every byte comes out as ASCII-safe JSON text or kept UTF-8, never raw
    // control bytes.
    for (char c : service::JsonString(value)) {
        if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
    }
    return 0;
}
