/*
 * Turns pointer positions into list rows and prepares the selection before a row menu opens;
 * SelectMenuRow picks the row, then ShowListMenu opens the menu at the same pointer.
 */
#include "ui/list_selection.h"

#include "kit/controls/menu.h"

namespace ui {

using namespace DuiLib;

RECT RowBand(CListUI* list) {
    RECT rc = list->GetPos();
    // Example: a list at top 100 with 4 rows ends its band at 100+30+4*32 = 258, unless the list
    // itself ends earlier.
    long bottom = rc.top + 30 + 32L * list->GetCount();
    if (bottom < rc.bottom) rc.bottom = bottom;
    return rc;
}

bool InsideRect(const RECT& rc, int x, int y) {
    return x >= rc.left && x <= rc.right && y >= rc.top && y <= rc.bottom;
}

int RowAt(CListUI* list, POINT pt) {
    CContainerUI* body = list->GetList();
    if (!body || !InsideRect(body->GetPos(), pt.x, pt.y)) return -1;
    for (int i = 0; i < list->GetCount(); ++i) {
        CControlUI* row = list->GetItemAt(i);
        if (!row || !row->IsVisible()) continue;
        RECT rc = row->GetPos();
        // Half-open on the right and bottom, so a point on the line between two rows belongs to
        // the lower one; InsideRect includes every edge.
        if (pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom) return i;
    }
    return -1;
}

int SelectMenuRow(CListUI* list, TNotifyUI& msg, const std::string& button) {
    if (msg.pSender && msg.pSender->GetName() == button) {
        int index = list->GetItemIndex(reinterpret_cast<CControlUI*>(msg.pSender->GetTag()));
        if (index < 0) return -1;
        list->UnSelectAllItems();
        list->SelectItem(index, false, true);
        return index;
    }
    int index = RowAt(list, msg.ptMouse);
    if (index < 0) {
        list->UnSelectAllItems();
        return -1;
    }
    if (!list->IsSelectedIndex(index)) list->SelectItem(index, false, true);
    return index;
}

void ShowListMenu(CWindowWnd& owner, const TNotifyUI& msg, const char* layout) {
    POINT at = msg.ptMouse;
    // The menu is placed in screen coordinates, while the notification's point is in the owner's
    // client area.
    ClientToScreen(&owner, &at);
    CMenuWnd::Show(&owner, layout, at);
}

}  // namespace ui
