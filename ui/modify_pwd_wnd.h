#pragma once

// CModifyPwdWnd: the dialog that gives the open vault a new password and,
// optionally, a new unlock file. Created hidden at start-up, owned by the
// main window, shown by its "btnModifyPassword" while no job runs; while it
// shows the main window is disabled, and every way out enables it again. It
// hands a checked password to the re-key starter, whose job the progress
// window shows. UI thread only.

#include <string>

#include "kit/controls/edit.h"
#include "kit/controls/option.h"
#include "ui/dialog_base.h"
#include "ui/strength_meter.h"

namespace ui {

class CModifyPwdWnd : public DialogBase {
  public:
    explicit CModifyPwdWnd(AppContext& app)
        : DialogBase(app, "ModifyPwdWnd.xml", "_MarlowModifyPwdWnd_") {}

    // Empties the fields, places the dialog near the mouse cursor, disables
    // the main window and shows the dialog with the focus in "editPassword".
    void ShowChangePassword();
    void CommitPasswordChange();

  protected:
    void Bind(ControlBinder& binder) override;
    // While a password change runs only the progress window stops it.
    void OnCloseRequest() override;
    // A dropped file names the unlock file.
    bool OnMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

  private:
    void ToggleView(bool wasSelected);

    DuiLib::CEditUI* editPassword_ = nullptr;
    DuiLib::CEditUI* editPasswordRe_ = nullptr;
    DuiLib::CEditUI* editFileKey_ = nullptr;
    DuiLib::COptionUI* btnViewPassword_ = nullptr;
    StrengthMeter meter_;
};

}  // namespace ui
