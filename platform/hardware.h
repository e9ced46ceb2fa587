#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// Hardware identity as the machine identifier needs it. Each call reads the
// system afresh; none needs privileges except where noted.

// Names of the network interfaces that sit on the PCI bus (those whose
// /sys/class/net/<name>/device/subsystem is the PCI bus), in interface-index
// order. Virtual, USB and other interfaces are left out. Fails only when the
// interface list itself cannot be read.
Status ListPciNetworkInterfaces(std::vector<std::string>* names);

// The permanent (burnt-in) hardware address of interface `name`, asked of the
// driver with the ETHTOOL_GPERMADDR request. Fails when the interface is gone,
// the driver cannot answer, or the address is not 6 bytes long.
Status ReadPermanentAddress(const std::string& name, std::array<uint8_t, 6>* address);

// The raw SMBIOS structures of the firmware (/sys/firmware/dmi/tables/DMI),
// without any entry-point header. Readable by root only: NotFound or IOError
// otherwise.
Status ReadSmbiosStructures(std::string* data);

// The system UUID text the kernel shows in /sys/class/dmi/id/product_uuid
// ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case). Readable by root only.
Status ReadProductUuidText(std::string* text);

}  // namespace platform
