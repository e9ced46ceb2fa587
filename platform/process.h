#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// Starts the program `argv[0]` with exactly the arguments `argv` (no shell, no
// search of PATH) as a detached process: its own session, standard input and
// output on /dev/null, not a child this process has to wait for. Returns once
// the program has been executed, or with the reason it could not be (a
// missing or non-executable file gives NotFound or IOError). Safe to call
// from any thread.
Status SpawnDetached(const std::vector<std::string>& argv);

// chmod(2): sets the permission bits of `path`.
Status SetFileMode(const std::string& path, unsigned mode);

}  // namespace platform
