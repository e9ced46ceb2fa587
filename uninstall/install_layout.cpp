/*
 * Works out which per-user places and bytes an installation put outside its own directory, and
 * reads the manifest that narrows what is removed. FromEnvironment derives each place from the XDG
 * folders and HOME, leaving a field empty when its base is unknown. InstallerFiles,
 * InstallerCommandLineFiles and InstallerFolders then skip every place whose field is empty.
 * InstallerFiles rebuilds the installer's file contents from the packaging files compiled into the
 * program, filling each desktop entry's Exec line through DesktopExecArgument.
 * IsAcceptableInstallDirectory and SamePath compare paths only after resolving links.
 */
#include "uninstall/install_layout.h"

#include <cstdlib>

#include "platform/directory.h"
#include "platform/file_system.h"
#include "platform/paths.h"

// The packaging files scripts/install copies, compiled in (see CMakeLists.txt).
extern const unsigned char installer_corvex_entry[];
extern const unsigned long installer_corvex_entry_size;
extern const unsigned char installer_uninstall_entry[];
extern const unsigned long installer_uninstall_entry_size;
extern const unsigned char installer_icon[];
extern const unsigned long installer_icon_size;
extern const unsigned char installer_mime[];
extern const unsigned long installer_mime_size;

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
    // bin_dir is set only when HOME is absolute; an unset, empty or relative HOME leaves it empty,
    // and InstallerCommandLineFiles then lists no ~/.local/bin files.
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        l.bin_dir = std::string(home) + "/.local/bin";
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
    // A last line without a trailing '\n' is still read, because `end` falls back to the text's
    // size.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Only the first "dir " line counts; later ones are ignored. Its path is not checked here,
        // so IsAcceptableInstallDirectory has to vet it.
        if (line.compare(0, 4, "dir ") == 0 && m.install_dir.empty()) {
            m.install_dir = line.substr(4);
        } else if (line.compare(0, 5, "file ") == 0 && line.size() > 6 && line[5] == '/') {
            m.files.push_back(line.substr(5));
        } else if (line.compare(0, 5, "made ") == 0 && line.size() > 6 && line[5] == '/') {
            m.made.push_back(line.substr(5));
        }
    }
    // A manifest that lists files but no directory is refused as a whole.
    if (m.install_dir.empty()) return false;
    *manifest = std::move(m);
    return true;
}

bool IsAcceptableInstallDirectory(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return false;
    std::string real;
    // The path is resolved first, so "/home/u/." becomes "/home/u" and a link to $HOME becomes
    // $HOME before the comparisons below.
    if (!platform::RealPath(dir, &real).ok() || !platform::IsRealDirectory(real)) return false;
    if (real == "/") return false;
    std::string home = platform::HomeDirectory();
    std::string real_home;
    // When the home folder is unknown or cannot be resolved, only "/" is refused.
    if (!home.empty() && platform::RealPath(home, &real_home).ok() && real == real_home)
        return false;
    return true;
}

bool SamePath(const std::string& a, const std::string& b) {
    std::string ra, rb;
    // Both paths must resolve, so two equal strings naming nothing give false.
    return platform::RealPath(a, &ra).ok() && platform::RealPath(b, &rb).ok() && ra == rb;
}

namespace {

std::string Bytes(const unsigned char* data, unsigned long size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A desktop entry template with its "@EXEC@" filled in, as the installer's
// sed does (the only occurrence on its line).
std::string FillEntry(const std::string& tmpl, const std::string& program) {
    std::string exec = DesktopExecArgument(program);
    std::string out;
    size_t start = 0;
    // Each line keeps its '\n', so the output has the template's line breaks. Only the first
    // "@EXEC@" on a line is replaced.
    while (start < tmpl.size()) {
        size_t end = tmpl.find('\n', start);
        end = end == std::string::npos ? tmpl.size() : end + 1;
        std::string line = tmpl.substr(start, end - start);
        size_t at = line.find("@EXEC@");
        if (at != std::string::npos) line.replace(at, 6, exec);
        out += line;
        start = end;
    }
    return out;
}

}  // namespace

// Quotes and escapes for the entry format, then doubles backslashes for the string value. Example:
// /a/$x% becomes "/a/\$x%%" after the first pass and "/a/\\$x%%" after the second.
std::string DesktopExecArgument(const std::string& path) {
    std::string escaped = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"' || c == '`' || c == '$') escaped += '\\';
        if (c == '%') escaped += '%';
        escaped += c;
    }
    escaped += '"';
    std::string value;
    for (char c : escaped) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

std::vector<InstallerFile> InstallerFiles(const DesktopLocations& l, const std::string& install_dir) {
    const std::string corvex = Bytes(installer_corvex_entry, installer_corvex_entry_size);
    const std::string uninstall = Bytes(installer_uninstall_entry, installer_uninstall_entry_size);
    std::vector<InstallerFile> files;
    if (!l.menu_dir.empty()) {
        // The Exec lines name install_dir + "/Corvex" and install_dir + "/Uninstall", the names in
        // kProgramFiles; for "/opt/c" the first entry runs "/opt/c/Corvex".
        files.push_back({l.menu_dir + "/Corvex.desktop", FillEntry(corvex, install_dir + "/Corvex")});
        files.push_back(
            {l.menu_dir + "/卸载Corvex.desktop", FillEntry(uninstall, install_dir + "/Uninstall")});
    }
    if (!l.desktop_dir.empty()) {
        files.push_back(
            {l.desktop_dir + "/Corvex.desktop", FillEntry(corvex, install_dir + "/Corvex")});
    }
    if (!l.data_home.empty()) {
        files.push_back({l.data_home + "/icons/hicolor/scalable/apps/corvex.svg",
                         Bytes(installer_icon, installer_icon_size)});
        files.push_back({l.data_home + "/mime/packages/corvex-kdx.xml",
                         Bytes(installer_mime, installer_mime_size)});
    }
    return files;
}

std::vector<std::string> InstallerCommandLineFiles(const DesktopLocations& l) {
    std::vector<std::string> files;
    if (!l.bin_dir.empty()) {
        files.push_back(l.bin_dir + "/corvex-cli");
        files.push_back(l.bin_dir + "/corvex-clipboard");
    }
    if (!l.data_home.empty()) {
        // All five are relative to data_home and listed even if never installed; the header's rule
        // decides which actually go.
        for (const char* f : {"/locale/zh_CN/LC_MESSAGES/corvex-cli.mo", "/man/man1/corvex-cli.1.gz",
                              "/man/man1/Corvex.1.gz", "/bash-completion/completions/corvex-cli",
                              "/zsh/site-functions/_corvex-cli"})
            files.push_back(l.data_home + f);
    }
    return files;
}

std::vector<std::string> InstallerFolders(const DesktopLocations& l) {
    std::vector<std::string> folders;
    if (!l.menu_dir.empty()) folders.push_back(l.menu_dir);
    if (!l.data_home.empty()) {
        // Ordered deepest first, so removing in list order lets "/icons/hicolor/scalable" become
        // empty only after its "apps" has gone.
        for (const char* f : {"/icons/hicolor/scalable/apps", "/icons/hicolor/scalable",
                              "/icons/hicolor", "/icons", "/mime/packages"}) {
            folders.push_back(l.data_home + f);
        }
    }
    return folders;
}

}  // namespace uninstall
