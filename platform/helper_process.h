#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// Runs the program `argv[0]` (a path, not looked up in PATH) with exactly
// the arguments `argv`, no shell, as a child of this process: `input` is
// written to its standard input, which is then closed (so a secret never
// shows in its command line); its standard error is this process's; every
// line it writes to its standard output is passed to `on_line`, without the
// line break, as it comes. While it runs, SIGTERM, SIGINT and SIGHUP do not
// end this process: each is passed on to the child as SIGTERM, so the child
// ends in its own order. Returns once the child has ended, with its exit
// status in *exit_code (128 + the signal number when a signal ended it); a
// program that cannot be started gives NotFound or IOError.
Status RunHelper(const std::vector<std::string>& argv, const std::string& input,
                 const std::function<void(const std::string& line)>& on_line, int* exit_code);

}  // namespace platform
