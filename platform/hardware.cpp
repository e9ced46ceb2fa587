/*
 * Reads the machine's hardware identity. The PCI network interfaces come from sysfs links and
 * ifindex files, a permanent address from an ethtool ioctl on a short-lived socket, and the SMBIOS
 * tables and system UUID text from sysfs files read through ReadWholeFile.
 */
#include "platform/hardware.h"

#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_system.h"

namespace platform {
namespace {

const char kNetDir[] = "/sys/class/net/";

// The last path element of a symbolic link's target, or "" when `path` is
// not a readable link.
std::string LinkTargetName(const std::string& path) {
    char buf[4096];
    // readlink adds no terminating NUL, so n gives the length; n <= 0 means an error or an empty
    // target.
    ssize_t n = ::readlink(path.c_str(), buf, sizeof(buf) - 1);
    if (n <= 0) return "";
    return BaseName(std::string(buf, static_cast<size_t>(n)));
}

}  // namespace

Status ListPciNetworkInterfaces(std::vector<std::string>* names) {
    names->clear();
    FileSystem* fs = FileSystem::Default();
    std::vector<std::string> all;
    Status s = fs->ListDirectory(kNetDir, &all);
    if (!s.ok()) return s;
    std::vector<std::pair<long, std::string>> pci;
    for (const std::string& name : all) {
        // Only interfaces whose device's subsystem link ends in a directory named "pci" are kept;
        // one with no such link gets "" and is skipped.
        if (LinkTargetName(kNetDir + name + "/device/subsystem") != "pci") continue;
        std::string index_text;
        if (!ReadWholeFile(fs, kNetDir + name + "/ifindex", &index_text, 32).ok()) continue;
        // strtol reads the leading number of a text such as "3\n"; a text holding none gives 0. An
        // interface whose ifindex cannot be read is left out.
        pci.emplace_back(std::strtol(index_text.c_str(), nullptr, 10), name);
    }
    // Pairs sort by index, then by name for equal indexes.
    std::sort(pci.begin(), pci.end());
    for (auto& entry : pci) names->push_back(std::move(entry.second));
    return Status::Ok();
}

Status ReadPermanentAddress(const std::string& name, std::array<uint8_t, 6>* address) {
    // IFNAMSIZ counts the terminating NUL, so the name may be at most IFNAMSIZ - 1 bytes; the
    // zeroed ifreq supplies the NUL.
    if (name.empty() || name.size() >= IFNAMSIZ) {
        return Status::InvalidArgument("bad interface name: " + name);
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Status::FromErrno("socket", errno);
    // ethtool_perm_addr ends in a flexible array: give it room for any address.
    alignas(ethtool_perm_addr) unsigned char storage[sizeof(ethtool_perm_addr) + 32] = {};
    auto* request = reinterpret_cast<ethtool_perm_addr*>(storage);
    request->cmd = ETHTOOL_GPERMADDR;
    // size tells the driver how much room follows; it writes back the address's real length, which
    // is checked below.
    request->size = 32;
    struct ifreq ifr;
    std::memset(&ifr, 0, sizeof(ifr));
    std::memcpy(ifr.ifr_name, name.c_str(), name.size());
    ifr.ifr_data = reinterpret_cast<char*>(request);
    int rc = ::ioctl(fd, SIOCETHTOOL, &ifr);
    // errno is saved before close, which may change it.
    int err = errno;
    ::close(fd);
    if (rc < 0) return Status::FromErrno("ETHTOOL_GPERMADDR " + name, err);
    if (request->size != 6) {
        return Status::NotFound("no 6-byte permanent address for " + name);
    }
    std::memcpy(address->data(), request->data, 6);
    return Status::Ok();
}

Status ReadSmbiosStructures(std::string* data) {
    return ReadWholeFile(FileSystem::Default(), "/sys/firmware/dmi/tables/DMI", data,
                         16 * 1024 * 1024);
}

Status ReadProductUuidText(std::string* text) {
    Status s = ReadWholeFile(FileSystem::Default(), "/sys/class/dmi/id/product_uuid", text, 256);
    if (!s.ok()) return s;
    while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    return Status::Ok();
}

}  // namespace platform
