#pragma once

#include <string>
#include <vector>

// What an installation of Corvex consists of, as the uninstaller sees it: the
// program files in the installation directory, the desktop entries that
// stand in for shortcuts, the per-user folders and files that stand in for
// registry entries, and the install manifest that scripts/install writes.
namespace uninstall {

// The program files, in the order every step and the error numbers use
// (error i names kProgramFiles[i - 1]). Each name carries its leading '/',
// so the installation directory followed by the name is the file's path.
struct ProgramFile {
    const char* name;
    bool stopped_if_running;
};
inline constexpr int kProgramFileCount = 5;
inline constexpr ProgramFile kProgramFiles[kProgramFileCount] = {
    {"/Corvex", true},      {"/Renewer", true},     {"/Uninstall", true},
    {"/Corvex.ini", false}, {"/Corvex.dat", false},
};

// The fixed per-user places the uninstaller cleans, from the environment.
struct DesktopLocations {
    // $XDG_DATA_HOME/applications/Corvex: "Corvex.desktop" and "卸载Corvex.desktop".
    std::string menu_dir;
    // The desktop folder, which may hold "Corvex.desktop".
    std::string desktop_dir;
    // $XDG_DATA_HOME, whose applications/ and mime/ databases are refreshed.
    std::string data_home;
    // $XDG_CONFIG_HOME/Brimvale/Corvex: the maker's per-user folder.
    std::string maker_dir;
    // $XDG_CONFIG_HOME/autostart/Corvex.desktop: the start-with-the-session entry.
    std::string autostart_entry;
    // $XDG_CONFIG_HOME/Corvex/install.manifest: the uninstall entry.
    std::string manifest;
    // ~/.local/bin: where the installer puts corvex-cli.
    std::string bin_dir;

    static DesktopLocations FromEnvironment();
};

// The install manifest: a text file whose lines are "dir PATH" (the
// installation directory, once), "file PATH" (each file the installer
// wrote) and "made PATH" (each folder it created for them); other lines are
// ignored. It only narrows what the uninstaller removes: a path it names is
// removed only when it is one of InstallerFiles or InstallerFolders.
struct InstallManifest {
    std::string install_dir;
    std::vector<std::string> files;
    std::vector<std::string> made;
};

// Reads a manifest; false when it is missing or names no directory.
bool ReadInstallManifest(const std::string& path, InstallManifest* manifest);

// Whether `dir` may be uninstalled at all: an absolute path of an existing
// directory that is neither "/" nor the user's home folder (compared after
// resolving links, so "/home/u/." or a link to $HOME is refused too).
bool IsAcceptableInstallDirectory(const std::string& dir);

// Whether two paths name the same existing directory or file.
bool SamePath(const std::string& a, const std::string& b);

// A file scripts/install writes outside the installation directory, at its
// fixed place, with the bytes it writes there for the installation in
// `install_dir` (the menu and desktop entries name its programs).
struct InstallerFile {
    std::string path;
    std::string content;
};
// The menu entries, the desktop entry, the icon and the MIME type, in that
// order; places whose base folder is unknown are left out.
std::vector<InstallerFile> InstallerFiles(const DesktopLocations& l, const std::string& install_dir);

// The command line's files scripts/install writes at fixed places (the
// program and its clipboard helper, its message catalogues, the manual pages, the completion). Their
// bytes come from the build, so they are known by place only: one goes when
// the own manifest lists it and it is a regular file (not a link).
std::vector<std::string> InstallerCommandLineFiles(const DesktopLocations& l);

// The folders scripts/install may create for InstallerFiles, each before its
// parent: they go when they are empty and the manifest says the installer
// made them (the menu folder, named after the program, whenever it is empty).
std::vector<std::string> InstallerFolders(const DesktopLocations& l);

// `path` as the one argument of an Exec line of a desktop entry: quoted and
// escaped as the entry format asks, then with each backslash doubled for the
// value itself. The installer writes exactly this.
std::string DesktopExecArgument(const std::string& path);

}  // namespace uninstall
