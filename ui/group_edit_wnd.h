#pragma once

// CGroupEditWnd: the small dialog that asks for a group's name when a group
// is added or renamed. Created hidden at start-up, owned by the main window;
// shown and hidden, never destroyed while the program runs. UI thread only.

#include <string>

#include "kit/controls/edit.h"
#include "kit/controls/tree.h"
#include "ui/dialog_base.h"
#include "ui/library.h"

namespace ui {

class CGroupEditWnd : public DialogBase {
  public:
    explicit CGroupEditWnd(AppContext& app)
        : DialogBase(app, "GroupEditWnd.xml", "_MarlowAddItemWnd_") {}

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

  protected:
    void Bind(ControlBinder& binder) override;

  private:
    Library editorLibrary_ = Library::kPasswords;
    int32_t referenceId_ = 0;
    DuiLib::CTreeNodeUI* targetNode_ = nullptr;
    // The group being renamed (nullptr: a new one).
    const vault::GroupRecord* renamed_ = nullptr;
    DuiLib::CEditUI* editName_ = nullptr;
    DuiLib::CControlUI* title_ = nullptr;
};

}  // namespace ui
