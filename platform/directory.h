#pragma once

#include <string>

#include "platform/status.h"

namespace platform {

// Removes an empty directory (rmdir(2)).
Status RemoveEmptyDirectory(const std::string& path);

// Removes a directory and everything below it. Symbolic links are removed as
// links (never followed) and the walk stays on the directory's file system.
// A missing directory is not an error.
Status RemoveTree(const std::string& path);

}  // namespace platform
