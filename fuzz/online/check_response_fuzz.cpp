// CheckResponse on any answer, and the version answer reading on whatever it
// lets through, as the update check does. The first byte picks the request's
// flags.
#include <cstddef>
#include <cstdint>
#include <string>

#include "online/request_client.h"
#include "online/version_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t flags = (data[0] & 1) ? 7 : 1;
    std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string payload;
    if (online::CheckResponse(flags, "123", answer, &payload)) {
        online::VersionAnswer version;
        online::ParseVersionAnswer(payload, &version);
    }
    return 0;
}
