// The SMBIOS walk on any firmware bytes, and the identifier check on any
// settings text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "online/machine_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> uuids = online::ParseSmbiosSystemUuids(bytes, 6);
    online::IsMachineIdValidFor(bytes.substr(0, 20), {"00-11-22-33-44-55"}, uuids);
    online::SystemUuidFromProductUuid(bytes);
    return 0;
}
