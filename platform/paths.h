#pragma once

#include <string>

#include "platform/file_system.h"

namespace platform {

// The directory of the running program (/proc/self/exe), with a trailing '/'.
std::string ProgramDirectory();
// $TMPDIR when set and not empty, else "/tmp/", with a trailing '/'.
std::string TempDirectory();
// Where a settings file named `name` lives: beside the program when that
// directory is writable and not the package's (a portable install), else
// $XDG_CONFIG_HOME/Corvex/<name> (~/.config when unset), creating the folder.
std::string SettingsFilePath(const std::string& name, FileSystem* fs = FileSystem::Default());

// The file the system-wide package installs beside its programs. Such an
// installation keeps its settings per user even where its folder is
// writable (root), and the package manager alone removes it.
inline constexpr char kPackageMarker[] = "corvex.package";

// The user's home folder ($HOME), without trailing '/'; empty when unset.
std::string HomeDirectory();
// $XDG_DATA_HOME (else ~/.local/share) and $XDG_CONFIG_HOME (else ~/.config),
// without trailing '/'.
std::string XdgDataHome();
std::string XdgConfigHome();
// The user's desktop folder: XDG_DESKTOP_DIR from the environment or from
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop. Without trailing '/'.
std::string DesktopDirectory();
// The folder new vaults are proposed in: the user's documents folder
// (XDG_DOCUMENTS_DIR of user-dirs.dirs, as xdg-user-dir reports it) when it
// exists, else $HOME; empty when neither is known. No trailing '/'.
std::string DocumentsDirectory(FileSystem* fs = FileSystem::Default());

}  // namespace platform
