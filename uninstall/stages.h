#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/skin.h"
#include "platform/status.h"

// The uninstaller's two stages. The first, started from the installation,
// copies the program into the temporary folder (a private "Uni…" file) and
// starts the copy with the relaunch marker and the installation directory;
// the second, that copy, shows the window and, once it closes, leaves a
// script that deletes the copy and then itself.
namespace uninstall {

// Twelve upper-case hexadecimal digits that mark the second stage's command
// line: COPY "-<marker>" "/<installation directory>".
inline constexpr char kRelaunchMarker[] = "5E0C7A93B1D4";

// Starts a program detached with exactly these arguments (argv[0] is its path).
using Spawner = std::function<platform::Status(const std::vector<std::string>&)>;

// The command line of the second stage.
std::vector<std::string> SecondStageCommand(const std::string& copy,
                                            const std::string& install_dir);

// Looks through the arguments for "-<marker>" followed by "/<directory>"
// naming an existing directory; *install_dir receives it without trailing
// '/'. False means: run the first stage.
bool FindRelaunchTarget(const std::vector<std::string>& args, std::string* install_dir);

// Whether the program at `program` belongs to the system-wide package, which
// only the package manager removes.
bool IsPackagedInstall(const std::string& program);

// The first stage for the program file `program`. Answers the exit code.
int RunFirstStage(const std::string& program, const std::string& temp_dir, const Spawner& spawn);

class CMainFrame;

// The second stage: the window until it closes, then, on every path (a
// refused directory or a missing skin too), the self-deleting
// script for `program` (the temporary copy). `shown`, when given, is called
// once the window is shown, before the message loop runs (tests drive the
// window from there). Answers the exit code.
int RunSecondStage(const std::string& install_dir, const std::string& program,
                   const std::string& temp_dir, std::shared_ptr<DuiLib::CSkin> skin,
                   const Spawner& spawn, const std::function<void(CMainFrame&)>& shown = {});

// Writes the script that deletes `program` and then itself into `temp_dir`
// and starts it; false when it could not be written or started (nothing is
// left behind then).
bool StartSelfDeleteScript(const std::string& program, const std::string& temp_dir,
                           const Spawner& spawn);

}  // namespace uninstall
