#pragma once

// Sorting the rows of both libraries' lists by a header ("headerclick").
// A header sorts the column at its place among the list's headers, by what
// that column of the list's model sorts by (ui/library_models.h). Each
// header keeps its direction as its tag, flipped on every click (0 -> 1,
// anything else -> 0): the first click sorts ascending. Keys:
//   kTitle, kAddress      entry title / address, ASCII case-insensitive
//   kUserName             the shown user name, the locale's collation, case-insensitive
//   kFileName             stored name, ASCII case-insensitive
//   kFileTime             the full time text (seconds included)
//   kFileSize             the 64-bit size
// An absent text sorts as empty. Equal keys keep their order. Headers of a
// column that does not sort only flip their tag.

#include "kit/controls/list.h"

namespace ui {

enum class SortColumn { kNone, kTitle, kUserName, kAddress, kFileName, kFileTime, kFileSize };

// Flips the header's tag and sorts `list` (the list the header belongs to)
// by its column; that header alone then shows the direction (" ▲" ascending,
// " ▼" descending after its text). Answers what the list was sorted by
// (kNone: no sorting; a header that is not one of `list`'s is left alone).
SortColumn SortByHeader(DuiLib::CControlUI* header, DuiLib::CListUI* list);

// Takes the direction marks off `list`'s headers (its rows are in their own order again).
void ClearSortMarks(DuiLib::CListUI* list);

// Orders the rows of `list` (a library list) by its `column`, ascending or descending.
void SortRows(DuiLib::CListUI* list, int column, bool ascending);

}  // namespace ui
