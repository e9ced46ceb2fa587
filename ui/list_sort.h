#pragma once

// Sorting the rows of both libraries' lists by a header ("headerclick").
// Each header keeps its direction as its tag, flipped on every click (0 -> 1,
// anything else -> 0): the first click sorts ascending. Keys:
//   header_item_title, header_item_address    entry title / address, ASCII case-insensitive
//   header_item_username                      the shown user name, the locale's collation, case-insensitive
//   header_file_name                          stored name, ASCII case-insensitive
//   header_file_modifytime                    the full time text (seconds included)
//   header_file_size                          the 64-bit size
// An absent text sorts as empty. Equal keys keep their order. Other headers
// only flip their tag.

#include <string>

#include "kit/controls/list.h"

namespace ui {

enum class SortColumn { kNone, kTitle, kUserName, kAddress, kFileName, kFileTime, kFileSize };

SortColumn ColumnOfHeader(const std::string& headerName);

// Flips the header's tag and sorts `list` (the list the header belongs to)
// by its column; that header alone then shows the direction (" ▲" ascending,
// " ▼" descending after its text). Answers the column sorted by (kNone: no sorting).
SortColumn SortByHeader(DuiLib::CControlUI* header, DuiLib::CListUI* list);

// Takes the direction marks off `list`'s headers (its rows are in their own order again).
void ClearSortMarks(DuiLib::CListUI* list);

// Orders `list`'s rows by `column`, ascending or descending.
void SortRows(DuiLib::CListUI* list, SortColumn column, bool ascending);

}  // namespace ui
