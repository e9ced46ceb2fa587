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
#include "kit/paint_manager.h"
#include "kit/window.h"
#include "ui/app_context.h"

namespace ui {

class CModifyPwdWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
  public:
    explicit CModifyPwdWnd(AppContext& app) : app_(app) {}

    const char* GetWindowClassName() const override { return "_MarlowModifyPwdWnd_"; }
    DuiLib::UINT GetClassStyle() const override {
        return DuiLib::CS_DROPSHADOW | DuiLib::CS_HREDRAW | DuiLib::CS_VREDRAW;
    }
    void Notify(DuiLib::TNotifyUI& msg) override;

    // Empties the fields, places the dialog near the mouse cursor, disables
    // the main window and shows the dialog with the focus in "editPassword".
    void ShowChangePassword();
    void CommitPasswordChange();
    DuiLib::CPaintManagerUI& pm() { return pm_; }

  protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND hWnd) override;

  private:
    void Leave();
    void ToggleView(bool wasSelected);

    AppContext& app_;
    DuiLib::CPaintManagerUI pm_;
    DuiLib::CEditUI* editPassword_ = nullptr;
    DuiLib::CEditUI* editPasswordRe_ = nullptr;
    DuiLib::CEditUI* editFileKey_ = nullptr;
    DuiLib::COptionUI* btnViewPassword_ = nullptr;
};

}  // namespace ui
