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

// Deletes the files directly in `dir` whose names `ours` accepts and that
// look like files this user's programs left there: regular files (a link is
// never followed nor deleted) owned by the current user with exactly the
// permission bits `mode`, on which nobody holds a lock (a program still
// writing one keeps it locked). The number deleted goes to *removed
// (optional). Entries it cannot check or delete are left alone.
Status RemoveLeftoverFiles(const std::string& dir, bool (*ours)(const std::string& name),
                           unsigned mode, int* removed = nullptr);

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
