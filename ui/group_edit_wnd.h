#pragma once

// CGroupEditWnd: the small dialog that asks for a group's name when a group
// is added or renamed. Created hidden at start-up, owned by the main window;
// shown and hidden, never destroyed while the program runs. UI thread only.

#include "kit/paint_manager.h"
#include "kit/window.h"
#include "ui/app_context.h"

namespace ui {

class CGroupEditWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
  public:
    explicit CGroupEditWnd(AppContext& app) : app_(app) {}

    const char* GetWindowClassName() const override { return "_MarlowAddItemWnd_"; }
    DuiLib::UINT GetClassStyle() const override {
        return DuiLib::CS_DROPSHADOW | DuiLib::CS_HREDRAW | DuiLib::CS_VREDRAW;
    }
    void Notify(DuiLib::TNotifyUI& msg) override;

    // Hides the dialog and enables the main window again.
    void Leave();

    DuiLib::CPaintManagerUI& pm() { return pm_; }

  protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND hWnd) override;

  private:
    AppContext& app_;
    DuiLib::CPaintManagerUI pm_;
};

}  // namespace ui
