#pragma once

// CreatePage: the page that makes a new vault with its password and an
// optional unlock file, shown while no vault is attached or when the user
// asks for a new one. Cancel goes back to the library left open, else ends
// the program. UI thread only.

#include <string>

#include "kit/controls/edit.h"
#include "ui/app_context.h"
#include "ui/control_binder.h"
#include "ui/strength_meter.h"

namespace ui {

class CMainWnd;

class CreatePage {
  public:
    CreatePage(CMainWnd& frame, AppContext& app) : frame_(frame), app_(app) {}

    // Binds the page's controls and registers its handlers.
    void Bind(ControlBinder& binder);

    // Detaches the vault's state (kept for Cancel), empties the fields,
    // proposes a path and shows the page.
    void Show();
    void Commit();
    void BrowseVaultPath();
    void ChooseUnlockFile();
    // An unlock file dropped on the page.
    void SetUnlockFile(const std::string& path);
    void TogglePasswordView();
    void Cancel();

    // The proposed path of a new vault: "MyCoffer.kdx", "MyCoffer1.kdx" … in
    // the default vault folder (empty when there is none).
    static std::string DefaultVaultPath();

    const std::string& unlockFile() const { return unlockFile_; }
    // The vault was let go: there is no library to go back to.
    void ForgetPrevious() { previousState_ = vault::VaultState::None; }

  private:
    CMainWnd& frame_;
    AppContext& app_;
    DuiLib::CEditUI* editPath_ = nullptr;
    DuiLib::CEditUI* editPassword_ = nullptr;
    DuiLib::CEditUI* editRepeat_ = nullptr;
    StrengthMeter meter_;
    std::string unlockFile_;
    vault::VaultState previousState_ = vault::VaultState::None;
};

}  // namespace ui
