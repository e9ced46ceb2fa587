// The service's unpacking of a request's `v_` value, then both pages'
// handling of it, with the development key.
#include <cstddef>
#include <cstdint>
#include <string>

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
        request.Param("uuid");
        service::EncodeAnswer(request.flags, "{\"status\":\"SUCCESS\"}", request.nonce, Key());
    }
    return 0;
}
