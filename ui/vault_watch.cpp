/*
 * Checks the vault file once a second through the main window's timer. When the file has changed
 * and the window is idle, it reloads the vault and rebuilds the trees and the library shown.
 * seenReloads_ follows the vault's reload counter, so AfterChange can spot a reload done inside a
 * vault operation. reported_ keeps an unreadable file's reason from being shown every second.
 */
#include "ui/vault_watch.h"

#include "ui/app_context.h"
#include "ui/dialog_base.h"
#include "ui/file_library.h"
#include "ui/group_trees.h"
#include "ui/main_wnd.h"
#include "ui/password_library.h"
#include "ui/texts.h"
#include "ui/timer_ids.h"
#include "ui/window_support.h"
#include "vault/reason.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr UINT_PTR kWatchTimerId = timers::kVaultWatch;
constexpr UINT kWatchEveryMs = 1000;

}  // namespace

VaultWatch::VaultWatch(CMainWnd& main, AppContext& app)
    : main_(main), app_(app), seenReloads_(app.vault.reloads()) {}

void VaultWatch::Start() {
    SetTimer(&main_, kWatchTimerId, kWatchEveryMs);
    started_ = true;
}

void VaultWatch::Stop() {
    // The timer is killed only after Start, so calling Stop before Start, or twice, kills nothing.
    if (started_) KillTimer(&main_, kWatchTimerId);
    started_ = false;
}

bool VaultWatch::OnTimer(UINT_PTR id) {
    if (id != kWatchTimerId) return false;
    Poll();
    return true;
}

void VaultWatch::Rebuild() {
    main_.groups().Fill();
    if (main_.groups().shown() == Library::kPasswords)
        main_.passwords().Show();
    else
        main_.files().Show();
    main_.UpdateStatusBar();
}

// The window is not idle while a job runs, a dialog is open, or the password page holds typed
// text, so a reload never discards them; Poll tries again a second later.
bool VaultWatch::Idle() const {
    return !main_.JobRunning() && !AnyDialogOpen() && !main_.passwords().HasUnsavedText();
}

void VaultWatch::Poll() {
    vault::Vault& v = app_.vault;
    if (v.state() != vault::VaultState::Open || !Idle()) return;
    // A failed save or job that met the replacement is told about it; a
    // change seen here while the person did nothing is shown silently.
    const bool after_failure = v.file_replaced();
    if (v.CheckFileUnchanged().ok()) return;
    main_.ReleaseLibraryViews();
    platform::Status s = v.ReloadFromDisk();
    // Only a failure that leaves the vault Open keeps the old contents. A failure that changes the
    // state goes on to ShowReloaded like a success, for example to the unlock page.
    if (!s.ok() && v.state() == vault::VaultState::Open) {
        // Not a vault (any more), gone or in use: the window keeps what it
        // read, nothing is written, and the person hears it once.
        Rebuild();
        if (s.message() != reported_) {
            reported_ = s.message();
            ShowMessage(&main_, std::string(texts::kVaultFileUnusable) + vault::WindowText(s),
                        MB_OK | MB_ICONINFORMATION);
        }
        return;
    }
    reported_.clear();
    seenReloads_ = v.reloads();
    ShowReloaded(after_failure);
}

bool VaultWatch::AfterChange() {
    // An unchanged counter means the operation did not reload, and the caller carries on.
    if (app_.vault.reloads() == seenReloads_) return false;
    seenReloads_ = app_.vault.reloads();
    main_.ReleaseLibraryViews();
    ShowReloaded(false);
    return true;
}

void VaultWatch::ShowReloaded(bool tell) {
    vault::Vault& v = app_.vault;
    if (v.state() == vault::VaultState::Locked) {
        main_.ShowUnlockPage();
        ShowMessage(&main_, texts::kVaultReplacedOtherPassword, MB_OK | MB_ICONINFORMATION);
        return;
    }
    Rebuild();
    if (!v.reload_note().empty())
        ShowMessage(&main_, std::string(texts::kVaultReplacedKeptBoth) + vault::WindowText(v.reload_note()),
                    MB_OK | MB_ICONINFORMATION);
    else if (tell)
        ShowMessage(&main_, texts::kVaultReplacedReloaded, MB_OK | MB_ICONINFORMATION);
}

}  // namespace ui
