#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// The running processes of the current user whose program file
// (/proc/<pid>/exe) is `real_path` (a path as RealPath gives it), this
// process excepted. Processes of other users are never listed.
std::vector<int> FindProcessesRunning(const std::string& real_path);

// Whether process `pid` is still running `real_path`: false once it has
// ended (a zombie counts as ended) or its number now names another program.
bool IsProcessRunning(int pid, const std::string& real_path);

// Asks a process to end (SIGTERM); it may finish what it is doing first.
Status AskProcessToEnd(int pid);
// Ends a process at once (SIGKILL).
Status KillProcess(int pid);

}  // namespace platform
