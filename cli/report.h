#pragma once

// How corvex-cli reports the end of a run: the exit status every command
// returns and the messages it prints on the way. Every command goes through
// RunCommand, so the statuses and the JSON form of errors are the same for all.

#include <string>
#include <vector>

#include "platform/status.h"

namespace cli {

// Exit statuses of corvex-cli, which scripts can act on. Listed in the manual.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;      // the operation was refused or failed
inline constexpr int kExitUsage = 2;        // the command line was wrong
inline constexpr int kExitWrongSecret = 3;  // wrong password or unlock file
inline constexpr int kExitInUse = 4;        // another program has the vault open
inline constexpr int kExitDamaged = 5;      // not a sound vault: damaged, cut short or no vault

// The status for an operation that failed with `why`: in use, damaged, or
// plain refused.
int ExitFor(const platform::Status& why);

// Prints "corvex-cli: <text>" on stderr; with --json the text is kept for
// the JSON error the run ends with.
void Complain(const std::string& text);

// Runs a command's function with `words` and reports its end: with
// `json_errors`, the complaints leave as one JSON object on stderr,
// {"error": {"exit": N, "kind": "...", "messages": [...]}} on failure and
// {"warnings": [...]} on success. Returns the exit status.
int RunCommand(int (*run)(const std::vector<std::string>&), const std::vector<std::string>& words,
               bool json_errors);

// Whether this run reports its errors as JSON.
bool JsonErrors();

// Whether `words` ask for JSON (--json before a "--").
bool WantsJson(const std::vector<std::string>& words);

}  // namespace cli
