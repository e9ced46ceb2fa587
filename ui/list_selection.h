#pragma once

// The records behind a list's selected rows (each row carries its record as
// its tag), in the order the rows were selected.

#include <vector>

#include "kit/controls/list.h"

namespace ui {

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
