#include "ui/list_sort.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "ui/library_models.h"

namespace ui {

using namespace DuiLib;

namespace {

int Compare(const SortKey& a, const SortKey& b) {
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    int c = a.text.compare(b.text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

LibraryListModel* ModelOf(CListUI* list) {
    return list ? dynamic_cast<LibraryListModel*>(list->GetModel()) : nullptr;
}

constexpr const char* kSortMarks[] = {" ▲", " ▼"};  // ascending, descending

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
    CContainerUI* headers = list ? list->GetHeader() : nullptr;
    const int column = header && headers ? headers->GetItemIndex(header) : -1;
    if (column < 0) return SortColumn::kNone;
    header->SetTag(header->GetTag() == 0 ? 1 : 0);
    LibraryListModel* model = ModelOf(list);
    if (!model || column >= static_cast<int>(model->Table().size())) return SortColumn::kNone;
    const SortColumn sort = model->Table()[static_cast<size_t>(column)].sort;
    if (sort == SortColumn::kNone) return sort;
    const bool ascending = header->GetTag() != 0;
    SortRows(list, column, ascending);
    ClearSortMarks(list);
    header->SetText(header->GetText() + kSortMarks[ascending ? 0 : 1]);
    return sort;
}

void SortRows(CListUI* list, int column, bool ascending) {
    LibraryListModel* model = ModelOf(list);
    const int n = list->GetCount();
    if (!model || n < 2 || column < 0 || column >= static_cast<int>(model->Table().size())) return;
    const std::vector<SortKey>& keys = model->Keys(column);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        int c = Compare(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
        return ascending ? c < 0 : c > 0;
    });
    list->ReorderRows(order);
}

}  // namespace ui
