#include "uninstall/install_layout.h"

#include "platform/directory.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace uninstall {

DesktopLocations DesktopLocations::FromEnvironment() {
    DesktopLocations l;
    l.data_home = platform::XdgDataHome();
    std::string config = platform::XdgConfigHome();
    if (!l.data_home.empty()) l.menu_dir = l.data_home + "/applications/Corvex";
    l.desktop_dir = platform::DesktopDirectory();
    if (!config.empty()) {
        l.maker_dir = config + "/Brimvale/Corvex";
        l.autostart_entry = config + "/autostart/Corvex.desktop";
        l.manifest = config + "/Corvex/install.manifest";
    }
    return l;
}

bool ReadInstallManifest(const std::string& path, InstallManifest* manifest) {
    std::string text;
    // A manifest is a few hundred bytes; a huge file is not one.
    if (path.empty() ||
        !platform::ReadWholeFile(platform::FileSystem::Default(), path, &text, 1 << 20).ok()) {
        return false;
    }
    InstallManifest m;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, 4, "dir ") == 0 && m.install_dir.empty()) {
            m.install_dir = line.substr(4);
        } else if (line.compare(0, 5, "file ") == 0 && line.size() > 6 && line[5] == '/') {
            m.files.push_back(line.substr(5));
        }
    }
    if (m.install_dir.empty()) return false;
    *manifest = std::move(m);
    return true;
}

bool IsAcceptableInstallDirectory(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return false;
    std::string real;
    if (!platform::RealPath(dir, &real).ok() || !platform::IsRealDirectory(real)) return false;
    if (real == "/") return false;
    std::string home = platform::HomeDirectory();
    std::string real_home;
    if (!home.empty() && platform::RealPath(home, &real_home).ok() && real == real_home)
        return false;
    return true;
}

bool SamePath(const std::string& a, const std::string& b) {
    std::string ra, rb;
    return platform::RealPath(a, &ra).ok() && platform::RealPath(b, &rb).ok() && ra == rb;
}

}  // namespace uninstall
