#pragma once

// CMainWnd: the program's one top-level window, the frame around the pages.
// A fixed header (title line, create/open/change-password buttons) and three
// pages of which one shows, following the vault's state: the create page
// (None), the unlock page (Locked) and the library page (Open), whose
// halves are the group trees, the password library and the file library.
//
// The frame owns the page objects and the binder through which they bind
// their controls and register their handlers; it routes notifications,
// menu commands, drops and keys to them, and holds what spans pages:
// auto-lock, the status line, previews, the progress window and the close
// path. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "kit/controls/label.h"
#include "kit/markup.h"
#include "kit/paint_manager.h"
#include "kit/window.h"
#include "ui/app_context.h"
#include "ui/control_binder.h"
#include "ui/previews.h"

namespace ui {

class CProcessWnd;
class CreatePage;
class UnlockPage;
class PasswordLibrary;
class FileLibrary;
class GroupTrees;
class VaultWatch;

// Which page the frame shows.
enum class Page { kCreate, kUnlock, kLibrary };

// WM_CLOSE's wParam for an end that asks nothing (the session ends); any
// other close asks first while a job runs.
inline constexpr DuiLib::WPARAM kCloseWithoutAsking = 1;

class CMainWnd : public DuiLib::CWindowWnd,
                 public DuiLib::INotifyUI,
                 public DuiLib::IDialogBuilderCallback {
  public:
    explicit CMainWnd(AppContext& app);
    ~CMainWnd() override;

    const char* GetWindowClassName() const override { return "_MarlowInnerMainWnd_"; }
    DuiLib::UINT GetClassStyle() const override {
        return DuiLib::CS_VREDRAW | DuiLib::CS_HREDRAW | DuiLib::CS_DBLCLKS |
               DuiLib::CS_DROPSHADOW;
    }
    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::CControlUI* CreateControl(const char* className) override;

    // Page switches: each page fills itself, then the frame shows its body
    // and the header buttons that page allows.
    void ShowCreatePage();
    void ShowUnlockPage();
    // The library page; with `refresh`, filled afresh from the vault (and a
    // usage report sent), else shown as it was left.
    void ShowLibraryPage(bool refresh);
    void SwitchTo(Page page);
    // The title line under the header.
    void SetTitleLine(const std::string& text);
    // The title line names the attached vault: its path, shortened in the
    // middle to fit the line, and the whole path as the line's tooltip.
    void ShowVaultTitle();

    // Change password (the dialog, refused while a job runs).
    void ChangePassword();

    // Locks an open vault at once (the lock button): the key and lists are
    // dropped, previews removed, unsaved entry text discarded (the next
    // unlock names its entry), the unlock page shown. A running job or
    // password change is waited for (refused with a message).
    void LockVault();
    // Milliseconds of idleness after which the vault locks (0 = never).
    void SetLockAfter(int64_t ms) { lockAfterMs_ = ms; }
    // The auto-lock check: when the vault is open and the idle time has
    // passed, RequestLock (unsaved entry text is discarded and named after
    // the next unlock). True when the vault locked or will once the open
    // boxes have closed.
    bool LockIfIdle();
    // Locks an open vault as soon as nothing holds it: every open message
    // box, file dialog and dialog is answered with Cancel first, and the
    // lock follows once their callers have returned; a running file job or
    // password change postpones it until it ends. The idle lock and the
    // desktop's session lock come here. False when the vault is not open.
    // An idle lock waiting for a job is called off by new input.
    bool RequestLock(bool idle = false);
    // Input seen: the idle time starts again.
    void NoteInput();

    // Whether a file job runs: the progress window is visible.
    bool JobRunning() const;
    // Stops a running job (cancel and wait), as the progress window's Cancel does.
    void StopJob();
    // Refuses (with a message) an operation that would change the vault
    // while a job runs.
    bool RefuseWhileJob(const char* text);

    // The status line: entries, files and their size.
    void UpdateStatusBar();
    // Empties the views that point at the vault's records (before they go).
    void ReleaseLibraryViews();
    // A popup-menu command of the shown library or the group menu.
    void OnMenuCommand(const std::string& name);

    // Whether a close request (the close button, the desktop's) may close:
    // while a job runs the user is asked; while a dialog shows it may not.
    // An end that asks nothing (kCloseWithoutAsking) does not ask this.
    bool MayClose();
    // The close path: stops a job, removes previews, sends the closing
    // usage report (waited for) and destroys the window.
    void ClosePath();
    // The usage-report detail of the vault as it is.
    int ReportDetail() const;

    CreatePage& createPage() { return *createPage_; }
    UnlockPage& unlockPage() { return *unlockPage_; }
    PasswordLibrary& passwords() { return *passwords_; }
    FileLibrary& files() { return *files_; }
    GroupTrees& groups() { return *groups_; }
    // Keeps the window in line with a vault file replaced on disk.
    VaultWatch& watch() { return *watch_; }

    AppContext& app() { return app_; }
    CProcessWnd* processWnd() const { return processWnd_; }
    DuiLib::CPaintManagerUI& pm() { return pm_; }
    PreviewFolders& previews() { return previews_; }

  protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND hWnd) override;

  private:
    bool OnCreate();
    // Binds the frame's and every page's controls and handlers; false (with
    // what did not match written to the error stream) when the layout does
    // not match.
    bool BindPages();
    void OnDropFiles(const std::vector<std::string>& paths);
    void OnDeleteKey();
    // The library page's shortcuts (README "Keyboard"); true when `vk` was one.
    bool OnShortcutKey(int vk, bool ctrl);
    void BringToFront();

    AppContext& app_;
    DuiLib::CPaintManagerUI pm_;
    ControlBinder binder_{pm_};
    std::unique_ptr<CreatePage> createPage_;
    std::unique_ptr<UnlockPage> unlockPage_;
    std::unique_ptr<PasswordLibrary> passwords_;
    std::unique_ptr<FileLibrary> files_;
    std::unique_ptr<GroupTrees> groups_;
    std::unique_ptr<VaultWatch> watch_;
    CProcessWnd* processWnd_ = nullptr;
    DuiLib::CControlUI* mainBody_ = nullptr;
    DuiLib::CControlUI* createKDXBody_ = nullptr;
    DuiLib::CControlUI* loginKDXBody_ = nullptr;
    DuiLib::CControlUI* btnCreateKDXFile_ = nullptr;
    DuiLib::CControlUI* btnModifyPassword_ = nullptr;
    DuiLib::CLabelUI* labelKdxFile_ = nullptr;
    DuiLib::CLabelUI* labelStatusBar_ = nullptr;
    PreviewFolders previews_;
    int64_t lockAfterMs_ = 0;
    uint64_t lastInputTick_ = 0;
    bool closing_ = false;
    // A lock waits for the open boxes to close or the job to end.
    bool lockPending_ = false;
    bool lockPendingIdle_ = false;  // ... and only for idleness
    // The entry whose unsaved edit the last lock discarded (said after unlocking).
    std::string discardedEdit_;
};

}  // namespace ui
