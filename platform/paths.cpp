#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {

std::string ProgramDirectory() {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    buf.resize(static_cast<size_t>(n));
    return DirName(buf) + (DirName(buf) == "/" ? "" : "/");
}

std::string TempDirectory() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = (t && *t) ? t : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string SettingsFilePath(const std::string& name, FileSystem* fs) {
    std::string program_dir = ProgramDirectory();
    if (fs->IsWritableDirectory(program_dir)) return program_dir + name;
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.config";
    } else {
        base = "/tmp";
    }
    fs->MakeDirectory(base, 0700);
    std::string dir = base + "/Corvex";
    fs->MakeDirectory(dir, 0700);
    return dir + "/" + name;
}

}  // namespace platform
