#include "ui/desktop_opener.h"

#include <cerrno>

#include "kit/window.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "ui/app_context.h"
#include "ui/library_texts.h"
#include "ui/main_wnd.h"
#include "ui/texts.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

namespace {

// xdg-open's exit statuses for "no program for this target" (3) and "the
// program it chose failed" (4).
constexpr int kOpenerFoundNoProgram = 3;
constexpr int kOpenerProgramFailed = 4;

// A local file is named by its own name; an address as it is.
std::string ShownName(const std::string& target) {
    if (target.empty() || target[0] != '/') return target;
    return target.substr(target.rfind('/') + 1);
}

}  // namespace

DesktopOpener::DesktopOpener(StartFn start) : start_(std::move(start)) {
    if (!start_) start_ = platform::StartOpener;
}

platform::Status DesktopOpener::Open(HWND owner, const std::string& target) {
    int pid = 0;
    platform::Status s = start_(target, &pid);
    if (!s.ok()) return s;
    running_.push_back({pid, target, platform::TickMs()});
    owner_ = owner;
    if (owner_) SetTimer(owner_, kTimerId, kPollMs);
    return s;
}

bool DesktopOpener::OnTimer(UINT_PTR id) {
    if (id != kTimerId) return false;
    std::vector<std::string> failed;
    std::vector<bool> noProgram;
    const uint64_t now = platform::TickMs();
    bool anyRecent = false;
    for (size_t i = 0; i < running_.size();) {
        int code = 0;
        if (!platform::ChildEnded(running_[i].pid, &code)) {
            anyRecent |= now - running_[i].startedMs <= kReportWithinMs;
            ++i;
            continue;
        }
        if (code != 0 && now - running_[i].startedMs <= kReportWithinMs) {
            failed.push_back(running_[i].target);
            noProgram.push_back(code == kOpenerFoundNoProgram || code == kOpenerProgramFailed);
        }
        running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Settled before a message box runs its own loop, where the timer goes on.
    if (owner_) {
        if (running_.empty())
            KillTimer(owner_, kTimerId);
        else if (!anyRecent)
            SetTimer(owner_, kTimerId, kLatePollMs);
    }
    for (size_t i = 0; i < failed.size(); ++i)
        ShowMessage(owner_, OpenFailureText(failed[i], noProgram[i]), MB_OK | MB_ICONINFORMATION);
    return true;
}

std::string OpenFailureText(const std::string& target, bool noProgram) {
    return FormatText(noProgram ? texts::kNoProgramToOpen : texts::kCannotOpen,
                      ShownName(target).c_str());
}

std::string OpenFailureText(const std::string& target, const platform::Status& startFailure) {
    // No opener on PATH (or one that vanished before it ran): nothing is set
    // up to open anything.
    bool noProgram = startFailure.IsNotFound() || startFailure.error_number() == ENOENT;
    return OpenFailureText(target, noProgram);
}

void UseDesktopOpener(AppContext& app) {
    app.openWithDefaultApp = [&app](const std::string& target) {
        return app.desktopOpener.Open(app.mainWnd, target);
    };
}

}  // namespace ui
