#pragma once

// CGroupEditWnd: the small dialog that asks for a group's name when a group
// is added or renamed. Created hidden at start-up, owned by the main window;
// shown and hidden, never destroyed while the program runs. UI thread only.

#include <string>

#include "kit/controls/edit.h"
#include "kit/controls/tree.h"
#include "kit/paint_manager.h"
#include "kit/window.h"
#include "ui/app_context.h"
#include "ui/library.h"

namespace ui {

class CGroupEditWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
  public:
    explicit CGroupEditWnd(AppContext& app) : app_(app) {}

    const char* GetWindowClassName() const override { return "_MarlowAddItemWnd_"; }
    DuiLib::UINT GetClassStyle() const override {
        return DuiLib::CS_DROPSHADOW | DuiLib::CS_HREDRAW | DuiLib::CS_VREDRAW;
    }
    void Notify(DuiLib::TNotifyUI& msg) override;

    // Show command 5 opens the dialog on `library`'s tree near the cursor:
    // adding a group under `node` (nullptr: the root) when `group` is null,
    // renaming `group` (the node's) otherwise; the main window is disabled
    // while it shows. Show command 0 hides it and enables the main window.
    // `referenceId` is the group whose children a new name must not repeat.
    void ShowGroupEditor(int show, Library library, DuiLib::CTreeNodeUI* node, int32_t referenceId,
                         const vault::GroupRecord* group);
    // Checks the typed name and adds or renames the group. False, with the
    // reason shown and the dialog left open, when the name is refused or the
    // vault could not write the change.
    bool SaveGroupName();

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
    Library editorLibrary_ = Library::kPasswords;
    int32_t referenceId_ = 0;
    DuiLib::CTreeNodeUI* targetNode_ = nullptr;
    DuiLib::CEditUI* editName_ = nullptr;
};

}  // namespace ui
