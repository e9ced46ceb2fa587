#pragma once

// The start-up sequence of the Corvex program, step by step, so the program
// and the tests run the same steps. The application context is the caller's
// (the program's static one, or a test's).

#include <string>
#include <vector>

#include "ui/app_context.h"

namespace app {

struct StartupOptions {
    std::vector<std::string> args;  // command-line arguments without the program name
    std::string cwd;                // for a relative vault path
    std::string settingsPath;       // "Corvex.ini" (beside the program, or the user's config)
    std::string programDir;         // ends with '/'
    bool startOnlineServices = true;
};

// What the settings and the command line decided.
struct StartupState {
    std::string vaultPath;
    // A message to show once the main window exists (a command-line vault
    // that cannot be used); empty when there is none.
    std::string notice;
    bool httpReady = true;
};

// Steps that need no window: settings read and repaired (id, version, uuid),
// the vault path from the settings or the command line, the service address,
// the HTTP library, the online-services thread, the auto-lock setting, and
// the vault check (Attach): state Locked when it is a vault, None otherwise.
StartupState PrepareContext(ui::AppContext& app, const StartupOptions& options);

// Creates the main window and its two hidden dialogs and shows the first
// page (create page for None, unlock page for Locked). False when a window
// cannot be created.
bool CreateWindows(ui::AppContext& app, const StartupState& state);

// The whole program: start-up, the message loop, and the end. Returns the
// process's exit status.
int RunCorvex(int argc, char** argv);

}  // namespace app
