/*
 * Sorts a library list by a clicked header. SortByHeader flips the header's tag between ascending
 * and descending. SortRows builds one key per row from the record in its tag, or from the shown
 * user name, and stable-sorts the row indexes. It then hands that order to the list's model
 * through ReorderRows, or, for a list of row controls, sorts them through ByRank. Afterwards the
 * clicked header alone carries an arrow mark.
 */
#include "ui/list_sort.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "kit/paint_manager.h"
#include "kit/text_order.h"
#include "ui/list_selection.h"
#include "vault/file_layout.h"
#include "vault/stored_text.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

namespace {

std::string AsciiLower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

struct Key {
    std::string text;
    int64_t number = 0;
};

// The key of row `index`, from the record the row stands for (its tag) or,
// for the user name, the text the row shows.
Key KeyOf(CListUI* list, int index, SortColumn column) {
    Key key;
    // A row without a tag gets an empty key, which sorts before any text when ascending.
    UINT_PTR tag = list->GetRowTag(index);
    switch (column) {
        case SortColumn::kTitle:
            if (tag) key.text = AsciiLower(Decoded(reinterpret_cast<const vault::PasswordEntry*>(tag)->title));
            break;
        case SortColumn::kAddress:
            if (tag) key.text = AsciiLower(Decoded(reinterpret_cast<const vault::PasswordEntry*>(tag)->address));
            break;
        case SortColumn::kUserName:
            // Column 1 is the user name cell of the password row template; with a model the text
            // comes from the model, otherwise from the row control.
            if (list->GetModel()) {
                key.text = CollationKey(list->GetCellText(index, 1));
            } else if (CControlUI* cell = RowCell(list->GetItemAt(index), 1, "item_username")) {
                key.text = CollationKey(cell->GetText());
            }
            break;
        case SortColumn::kFileName:
            if (tag) key.text = AsciiLower(Decoded(reinterpret_cast<const vault::FileEntry*>(tag)->name));
            break;
        case SortColumn::kFileTime:
            if (tag) key.text = AsciiLower(vault::TimeStampText(reinterpret_cast<const vault::FileEntry*>(tag)->modified));
            break;
        case SortColumn::kFileSize:
            if (tag) key.number = reinterpret_cast<const vault::FileEntry*>(tag)->size;
            break;
        case SortColumn::kNone:
            break;
    }
    return key;
}

int Compare(const Key& a, const Key& b, SortColumn column) {
    // Only file size compares numbers; every other column compares the bytes of the text and
    // ignores the number.
    if (column == SortColumn::kFileSize) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    int c = a.text.compare(b.text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The list's comparator: rows compare by their place in the sorted order,
// found by their index before the sort (the list renumbers them after).
// Every row was checked to be a list row before the sort.
int ByRank(UINT_PTR a, UINT_PTR b, UINT_PTR data) {
    const auto& rank = *reinterpret_cast<const std::vector<int>*>(data);
    auto index = [](UINT_PTR row) {
        return static_cast<CListContainerElementUI*>(reinterpret_cast<CControlUI*>(row))->GetIndex();
    };
    // Ranks run from 0 to n-1, so the difference cannot overflow.
    return rank[index(a)] - rank[index(b)];
}

}  // namespace

SortColumn ColumnOfHeader(const std::string& name) {
    if (name == "header_item_title") return SortColumn::kTitle;
    if (name == "header_item_username") return SortColumn::kUserName;
    if (name == "header_item_address") return SortColumn::kAddress;
    if (name == "header_file_name") return SortColumn::kFileName;
    if (name == "header_file_modifytime") return SortColumn::kFileTime;
    if (name == "header_file_size") return SortColumn::kFileSize;
    // An unknown header gives kNone; SortByHeader still toggles its tag but does not sort.
    return SortColumn::kNone;
}

namespace {

constexpr const char* kSortMarks[] = {" ▲", " ▼"};  // ascending, descending

// Removes a trailing mark, so sorting again does not stack arrows.
std::string WithoutSortMark(std::string text) {
    for (const char* mark : kSortMarks) {
        const size_t n = std::strlen(mark);
        if (text.size() >= n && text.compare(text.size() - n, n, mark) == 0) text.resize(text.size() - n);
    }
    return text;
}

}  // namespace

void ClearSortMarks(CListUI* list) {
    CContainerUI* header = list ? list->GetHeader() : nullptr;
    for (int i = 0; header && i < header->GetCount(); ++i) {
        CControlUI* item = header->GetItemAt(i);
        std::string text = WithoutSortMark(item->GetText());
        if (text != item->GetText()) item->SetText(text);
    }
}

SortColumn SortByHeader(CControlUI* header, CListUI* list) {
    if (!header || header->GetName().find("header_") == std::string::npos) return SortColumn::kNone;
    // The tag is this header's own direction: 0 becomes 1, so the first click sorts ascending.
    // Other headers keep their tags, so going back to one continues from its last direction.
    header->SetTag(header->GetTag() == 0 ? 1 : 0);
    SortColumn column = ColumnOfHeader(header->GetName());
    if (column != SortColumn::kNone && list) {
        const bool ascending = header->GetTag() != 0;
        SortRows(list, column, ascending);
        // Marks are cleared after the sort and before the new mark is added, so only the clicked
        // header shows one.
        ClearSortMarks(list);
        header->SetText(header->GetText() + kSortMarks[ascending ? 0 : 1]);
    }
    return column;
}

void SortRows(CListUI* list, SortColumn column, bool ascending) {
    const int n = list->GetCount();
    if (n < 2 || column == SortColumn::kNone) return;
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // A list of row controls holding something else is left alone.
        if (!list->GetModel() && !list->GetItemAt(i)->GetInterface("ListContainerElement")) return;
        keys.push_back(KeyOf(list, i, column));
    }
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, and descending uses c > 0 rather than reversing the order, so equal keys
    // keep their current order both ways. Example: sizes 5, 2, 5 sorted ascending give order 1, 0,
    // 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        int c = Compare(keys[a], keys[b], column);
        return ascending ? c < 0 : c > 0;
    });
    if (list->GetModel()) {
        list->ReorderRows(order);
        return;
    }
    std::vector<int> rank(static_cast<size_t>(n));
    // rank inverts order: for that example rank is 1, 0, 2, the new place of each old row.
    for (int pos = 0; pos < n; ++pos) rank[order[pos]] = pos;
    list->SortItems(ByRank, reinterpret_cast<UINT_PTR>(&rank));
}

}  // namespace ui
