#pragma once

#include <string>

#include "platform/status.h"

namespace platform {

// Removes an empty directory (rmdir(2)).
Status RemoveEmptyDirectory(const std::string& path);

// Removes `path` and, when it is a directory, everything below it. Symbolic
// links are removed as links: neither `path` nor anything inside it is ever
// followed, and the walk stays on the directory's file system, so nothing
// outside the tree is touched. A missing path is not an error. Goes on past
// entries it cannot remove and answers the first failure.
Status RemoveTree(const std::string& path);

// The canonical absolute form of an existing path (realpath(3)).
Status RealPath(const std::string& path, std::string* real);

// Whether `path` itself (not what it may point to) is a directory.
bool IsRealDirectory(const std::string& path);

// Whether `path` itself (not what it may point to) is a regular file.
bool IsRealFile(const std::string& path);

// Creates a new file in `dir` named `prefix`, six random characters and
// `suffix`, with permission bits `mode`, writes `data` into it and closes
// it; *path receives its name. Never opens an existing file. On failure
// nothing is left behind.
Status WriteUniqueFile(const std::string& dir, const std::string& prefix, const std::string& suffix,
                       unsigned mode, const std::string& data, std::string* path);

}  // namespace platform
