#pragma once

// DesktopOpener: hands preview copies and web addresses to the desktop's
// opener and tells the user when no program opened them. The opener runs
// as a child of this process and its exit status is collected on a timer
// of the window that asked, so the UI thread never waits for it (an opener
// may wait until the viewer it started is closed). UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/types.h"
#include "platform/status.h"
#include "ui/timer_ids.h"

namespace ui {

struct AppContext;

class DesktopOpener {
  public:
    // Starts an opener for a target and gives its process id.
    using StartFn = std::function<platform::Status(const std::string& target, int* pid)>;
    // The real opener by default (platform::StartOpener).
    explicit DesktopOpener(StartFn start = {});

    // Starts the opener for `target`. A start that fails is returned (the
    // caller says so); an opener that ends without opening it is told to
    // the user in a message box owned by `owner`, which gets the timer.
    platform::Status Open(DuiLib::HWND owner, const std::string& target);

    // The timer of the window given to Open; false for other timers.
    bool OnTimer(DuiLib::UINT_PTR id);
    // Openers started whose end has not been collected yet.
    size_t running() const { return running_.size(); }

    static constexpr DuiLib::UINT_PTR kTimerId = timers::kDesktopOpener;
    static constexpr unsigned kPollMs = 200;
    // An opener that ends later than this handed the target over to a viewer
    // that ran; its exit status is then that viewer's and is not reported.
    static constexpr uint64_t kReportWithinMs = 20000;
    // Openers that only wait for their viewer are collected this seldom.
    static constexpr unsigned kLatePollMs = 5000;

  private:
    struct Running {
        int pid;
        std::string target;
        uint64_t startedMs;
    };
    StartFn start_;
    DuiLib::HWND owner_ = nullptr;
    std::vector<Running> running_;
};

// The text shown when `target` (a file path or a web address) could not be
// opened: that no program is set to open it (`noProgram`), or that it could
// not be opened. A file is named by its own name, never by the folder it
// was copied into.
std::string OpenFailureText(const std::string& target, bool noProgram);
// The same for an opener that could not be started.
std::string OpenFailureText(const std::string& target, const platform::Status& startFailure);

// Makes the context's openWithDefaultApp the desktop's opener, reporting to
// the main window.
void UseDesktopOpener(AppContext& app);

}  // namespace ui
