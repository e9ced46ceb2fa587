#include "ui/list_selection.h"

#include "kit/controls/menu.h"

namespace ui {

using namespace DuiLib;

RECT RowBand(CListUI* list) {
    RECT rc = list->GetPos();
    long bottom = rc.top + 30 + 32L * list->GetCount();
    if (bottom < rc.bottom) rc.bottom = bottom;
    return rc;
}

bool InsideRect(const RECT& rc, int x, int y) {
    return x >= rc.left && x <= rc.right && y >= rc.top && y <= rc.bottom;
}

bool SelectMenuRow(CListUI* list, TNotifyUI& msg, const std::string& button) {
    if (msg.pSender && msg.pSender->GetName() == button) {
        int index = list->GetItemIndex(reinterpret_cast<CControlUI*>(msg.pSender->GetTag()));
        if (index < 0) return false;
        list->UnSelectAllItems();
        list->SelectItem(index, false, true);
        return true;
    }
    return list->GetSelectItemCount() >= 1;
}

void ShowListMenu(CWindowWnd& owner, const TNotifyUI& msg, const char* layout) {
    POINT at = msg.ptMouse;
    ClientToScreen(&owner, &at);
    CMenuWnd::Show(&owner, layout, at);
}

}  // namespace ui
