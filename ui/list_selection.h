#pragma once

// The rows of both libraries' lists: the records behind the selected rows
// (each row's tag is its record), a row's cells, and what a
// press or a row menu does to the selection.

#include <string>
#include <vector>

#include "kit/controls/list.h"
#include "kit/paint_manager.h"
#include "kit/window.h"

namespace ui {

// The cell `name` of a row, expected at `index` among the row's children
// (the row templates' order); looked up by name when it is not there.
inline DuiLib::CControlUI* RowCell(DuiLib::CControlUI* row, int index, const char* name) {
    auto* cells = static_cast<DuiLib::CContainerUI*>(row->GetInterface("Container"));
    DuiLib::CControlUI* cell = cells ? cells->GetItemAt(index) : nullptr;
    if (cell && cell->GetName() == name) return cell;
    return row->GetManager() ? row->GetManager()->FindSubControlByName(row, name) : nullptr;
}

template <class Record>
std::vector<const Record*> SelectedRecords(DuiLib::CListUI* list) {
    std::vector<const Record*> records;
    for (int i = list->GetNextSelItem(-1); i >= 0; i = list->GetNextSelItem(i)) {
        if (DuiLib::UINT_PTR tag = list->GetRowTag(i)) records.push_back(reinterpret_cast<const Record*>(tag));
    }
    return records;
}

// The band of a list that holds rows: from its top to the end of its last
// row (header 30, rows 32 pixels).
DuiLib::RECT RowBand(DuiLib::CListUI* list);
bool InsideRect(const DuiLib::RECT& rc, int x, int y);

// The row under a client point of the list's body, or -1.
int RowAt(DuiLib::CListUI* list, DuiLib::POINT pt);

// Before a row menu opens, the row it acts on becomes the current one, as in
// a file manager. For the row's `button` ("…", whose tag is its row) that row
// alone becomes the selection. For a right-click (or the menu key) on the
// list it is the row under the pointer: a row outside the selection becomes
// the only selected row, a row inside it keeps the selection. Returns the
// row acted on; -1 (no menu) when the pointer is on no row, and then nothing
// stays selected.
int SelectMenuRow(DuiLib::CListUI* list, DuiLib::TNotifyUI& msg, const std::string& button);
// Opens the popup menu `layout` of `owner` where the notification's pointer was.
void ShowListMenu(DuiLib::CWindowWnd& owner, const DuiLib::TNotifyUI& msg, const char* layout);

}  // namespace ui
