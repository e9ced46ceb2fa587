// Reading this computer's identity texts from the hardware.
#include "online/machine_id.h"
#include "platform/hardware.h"

namespace online {

int ReadAdapterAddresses(std::vector<std::string>* list, size_t capacity) {
    list->clear();
    std::vector<std::string> names;
    if (!platform::ListPciNetworkInterfaces(&names).ok()) return 0;
    for (const std::string& name : names) {
        if (list->size() >= capacity) break;
        std::array<uint8_t, 6> address;
        if (platform::ReadPermanentAddress(name, &address).ok()) {
            list->push_back(FormatAdapterAddress(address));
        }
    }
    // Returns 1 even when no address could be read, leaving an empty list.
    return 1;
}

int ReadSystemUuids(std::vector<std::string>* list, size_t capacity) {
    list->clear();
    std::string structures;
    if (platform::ReadSmbiosStructures(&structures).ok() && !structures.empty()) {
        // The walk expects the 8-byte header the firmware-table call puts first.
        *list = ParseSmbiosSystemUuids(std::string(8, '\0') + structures, capacity);
        return 1;
    }
    std::string product;
    // The product UUID text is read only when the raw table is unreadable or empty.
    if (!platform::ReadProductUuidText(&product).ok()) return 0;
    std::string uuid = SystemUuidFromProductUuid(product);
    if (uuid.empty()) return 0;
    // With capacity 0 the call still succeeds and leaves the list empty.
    if (capacity > 0) list->push_back(uuid);
    return 1;
}

}  // namespace online
