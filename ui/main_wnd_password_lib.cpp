// The password library of the library page. The entry list, the entry
// editor and their commands hang off these routes.

#include "ui/main_wnd.h"

namespace ui {

using namespace DuiLib;

void CMainWnd::ShowItemLibrary() {
    currentLibrary_ = 1;
    layoutListFiles_->SetVisible(false);
    layoutListItems_->SetVisible(true);
    optFileLib_->Selected(false);
    optItemLib_->Selected(true);
    treeFile_->SetVisible(false);
    treeItem_->SetVisible(true);
    treeFile_->SelectItem(-1);
}

void CMainWnd::OnPasswordLibraryClick(const std::string& name, TNotifyUI&) {
    if (name == "optItemLib") ShowItemLibrary();
}

void CMainWnd::OnListNotify(TNotifyUI&) {}

bool CMainWnd::HasUnsavedEntryText() const { return false; }

void CMainWnd::OnDeleteKey() {}

void CMainWnd::OnListAreaPress(int x, int y) {
    // The row band of a list: from its top to the end of its last row.
    auto rowBand = [](CTrackListUI* list) {
        RECT rc = list->GetPos();
        long bottom = rc.top + 30 + 32L * list->GetCount();
        if (bottom < rc.bottom) rc.bottom = bottom;
        return rc;
    };
    auto inside = [x, y](const RECT& rc) {
        return x >= rc.left && x <= rc.right && y >= rc.top && y <= rc.bottom;
    };
    if (listFiles_->IsVisible() && !inside(rowBand(listFiles_)) && inside(listFiles_->GetPos()))
        listFiles_->UnSelectAllItems();
    if (listItems_->IsVisible()) {
        if (inside(rowBand(listItems_))) {
            editMovable_->SetVisible(true);
        } else {
            editMovable_->SetVisible(false);
            if (inside(listItems_->GetPos())) listItems_->UnSelectAllItems();
        }
    }
}

}  // namespace ui
