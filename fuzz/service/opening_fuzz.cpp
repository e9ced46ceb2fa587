// The service's judgement of a new connection's first bytes, plain and TLS:
// any bytes get a verdict, and a request is only what it claims to be.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/connection_gate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (service::ClassifyOpening(bytes, /*tls=*/false) == service::Opening::kRequest) {
        std::string_view rest = bytes;
        if (rest.starts_with("\r\n")) rest.remove_prefix(2);
        else if (rest.starts_with("\n")) rest.remove_prefix(1);
        size_t space = rest.find(' ');
        if (space == 0 || space == std::string_view::npos) __builtin_trap();
        for (char c : rest.substr(0, space)) {
            if (c < 'A' || c > 'Z') __builtin_trap();
        }
    }
    if (service::ClassifyOpening(bytes, /*tls=*/true) == service::Opening::kRequest &&
        (size < 2 || data[0] != 0x16 || data[1] != 0x03)) {
        __builtin_trap();
    }
    return 0;
}
