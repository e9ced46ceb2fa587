// The group trees of the library page, their menus and the popup-menu
// commands of both libraries.

#include "ui/main_wnd.h"

namespace ui {

using namespace DuiLib;

void CMainWnd::FillGroupTrees() {
    treeItem_->RemoveAll();
    treeFile_->RemoveAll();
}

void CMainWnd::OnGroupNotify(TNotifyUI&) {}

void CMainWnd::OnMenuCommand(const std::string& name) {
    if (currentLibrary_ == 2) {
        if (name == "menuPreviewFile") {
            PreviewFile();
        } else if (name == "menuAdd") {
            AddFilesByDialog();
        } else if (name == "menuExport") {
            ExportFiles();
        }
    }
}

}  // namespace ui
