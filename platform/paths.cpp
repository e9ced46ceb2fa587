/*
 * Finds the program, temporary, home, XDG, desktop and documents directories, and where a settings
 * file goes. It uses environment variables, /proc/self/exe and the user-dirs.dirs file.
 * ProgramDirectory and TempDirectory always end in a slash; the other directories drop trailing
 * slashes, except a lone "/".
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {

std::string ProgramDirectory() {
    std::string buf(4096, '\0');
    // readlink writes no NUL, so n is the length; an unreadable link gives "./".
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    buf.resize(static_cast<size_t>(n));
    // "/opt/x/app" gives "/opt/x/", and "/app" gives "/" with no second slash.
    return DirName(buf) + (DirName(buf) == "/" ? "" : "/");
}

std::string TempDirectory() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = (t && *t) ? t : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    std::string s = v ? v : "";
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// $name when set, else $HOME + fallback, else "".
std::string XdgDirectory(const char* name, const char* fallback) {
    std::string dir = Env(name);
    if (!dir.empty()) return dir;
    std::string home = HomeDirectory();
    // The fallback starts with a slash: HOME=/home/u gives "/home/u/.config".
    return home.empty() ? "" : home + fallback;
}

}  // namespace

std::string HomeDirectory() { return Env("HOME"); }
std::string XdgDataHome() { return XdgDirectory("XDG_DATA_HOME", "/.local/share"); }
std::string XdgConfigHome() { return XdgDirectory("XDG_CONFIG_HOME", "/.config"); }

std::string DesktopDirectory() {
    std::string dir = Env("XDG_DESKTOP_DIR");
    if (!dir.empty()) return dir;
    std::string home = HomeDirectory();
    // user-dirs.dirs lines read XDG_DESKTOP_DIR="$HOME/Desktop".
    std::ifstream in(XdgConfigHome() + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=\"";
    while (std::getline(in, line)) {
        // Only the first line starting with the key and its opening quote counts. A value with no
        // closing quote, or one still not absolute after $HOME is expanded, falls back to
        // $HOME/Desktop.
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        size_t quote = value.find('"');
        if (quote == std::string::npos) break;
        value.resize(quote);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        if (!value.empty() && value[0] == '/') return value;
        break;
    }
    return home.empty() ? "" : home + "/Desktop";
}

std::string SettingsFilePath(const std::string& name, FileSystem* fs) {
    std::string program_dir = ProgramDirectory();
    // program_dir already ends in a slash. The settings stay beside the program only when that
    // directory is writable and holds no kPackageMarker file.
    if (fs->IsWritableDirectory(program_dir) && !fs->Exists(program_dir + kPackageMarker)) {
        return program_dir + name;
    }
    std::string base = XdgConfigHome();
    if (base.empty()) base = "/tmp";
    // Both directories are made with mode 0700, and the results are not checked.
    fs->MakeDirectory(base, 0700);
    std::string dir = base + "/Corvex";
    fs->MakeDirectory(dir, 0700);
    return dir + "/" + name;
}

namespace {

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file ("$HOME/…" or an
// absolute path, in double quotes); empty when absent.
std::string ReadDocumentsEntry(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        // Quotes are optional here and are stripped only when both are present.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (value.empty() || value[0] != '/') return std::string();
        return value;
    }
    return std::string();
}

}  // namespace

std::string DocumentsDirectory(FileSystem* fs) {
    const char* h = std::getenv("HOME");
    // An empty HOME or XDG_CONFIG_HOME counts as unset.
    std::string home = (h && *h) ? h : "";
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        config = x;
    } else if (!home.empty()) {
        config = home + "/.config";
    }
    if (!config.empty()) {
        std::string docs = ReadDocumentsEntry(config + "/user-dirs.dirs", home);
        while (docs.size() > 1 && docs.back() == '/') docs.pop_back();
        FileInfo info;
        // The documents entry is used only when it names an existing directory. Otherwise HOME,
        // which may be empty, is returned.
        if (!docs.empty() && fs->Stat(docs, &info).ok() && info.is_directory) return docs;
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

}  // namespace platform
