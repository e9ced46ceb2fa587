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

// Starts the program `argv[0]` (a path) with exactly the arguments `argv`
// (no shell) as a child of this process in a session of its own, standard
// streams on /dev/null. Returns once it has been executed, with its id in
// *pid, or with the reason it could not be (a missing file gives NotFound).
// The caller collects its end with ChildEnded.
Status StartChild(const std::vector<std::string>& argv, int* pid);

// Whether the child `pid` has ended, without waiting. When it has, its end
// is collected and *exit_code is its exit status (128 + the signal number
// when a signal ended it; -1 when `pid` is no child of this process).
bool ChildEnded(int pid, int* exit_code);

// Starts the desktop's opener (xdg-open, found on PATH) for a local file or
// a web address: `target` is its one argument, never part of a command
// line. A target that starts with '-' is refused (it would read as an
// option); no opener on PATH gives NotFound. The opener's exit status
// (ChildEnded) tells whether it found a program for the target: 0 handed
// over, 2 no such file, 3 no program for it, 4 that program failed.
Status StartOpener(const std::string& target, int* pid);

// This process's id, and whether a process with the given id exists.
int CurrentProcessId();
bool ProcessExists(int pid);

}  // namespace platform
