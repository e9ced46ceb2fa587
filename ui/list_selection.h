#pragma once

// The rows of both libraries' lists: the records behind the selected rows
// (each row carries its record as its tag), and a row's cells.

#include <vector>

#include "kit/controls/list.h"
#include "kit/paint_manager.h"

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
        DuiLib::CControlUI* row = list->GetItemAt(i);
        if (row && row->GetTag()) records.push_back(reinterpret_cast<const Record*>(row->GetTag()));
    }
    return records;
}

}  // namespace ui
