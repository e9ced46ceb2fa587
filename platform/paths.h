#pragma once

#include <string>

#include "platform/file_system.h"

namespace platform {

// The directory of the running program (/proc/self/exe), with a trailing '/'.
std::string ProgramDirectory();
// $TMPDIR when set and not empty, else "/tmp/", with a trailing '/'.
std::string TempDirectory();
// Where a settings file named `name` lives: beside the program when that
// directory is writable (a portable install), else
// $XDG_CONFIG_HOME/Corvex/<name> (~/.config when unset), creating the folder.
std::string SettingsFilePath(const std::string& name, FileSystem* fs = FileSystem::Default());

}  // namespace platform
