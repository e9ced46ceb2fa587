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

// Runs the program `argv[0]` (looked up in PATH when it has no '/') with the
// arguments `argv`, no shell, standard streams on /dev/null, and waits for
// it. Ok only when it ran and exited with status 0.
Status RunProgram(const std::vector<std::string>& argv);

// chmod(2): sets the permission bits of `path`.
Status SetFileMode(const std::string& path, unsigned mode);

}  // namespace platform

namespace platform {

// Opens a local file or a web address with the desktop's default application
// (xdg-open, found on PATH, started detached with `target` as its one
// argument; never through a shell). Returns once xdg-open has been started;
// whether and when the application shows the target cannot be observed.
// A target that starts with '-' is refused (it would read as an option).
Status OpenWithDefaultApp(const std::string& target);

// This process's id, and whether a process with the given id exists.
int CurrentProcessId();
bool ProcessExists(int pid);

}  // namespace platform
