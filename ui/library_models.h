#pragma once

// The rows of both libraries' lists as models of the kit's list: the records
// shown, in list order, and how each column shows one. A column is one line
// in its table plus one case in Data.

#include <functional>
#include <string>
#include <vector>

#include "kit/controls/list.h"
#include "vault/vault.h"

namespace ui {

// A column of a row template: its cell's name (the template's children are
// the columns in order), whether the cell's tooltip repeats its text, and
// whether it is the row's "more" button (its tag is the row control, for the
// row menu, in place of a text).
struct ListColumn {
    const char* cell;
    bool tooltip;
    bool button;
};

// The records of one list, in list order. Rows point into the vault's
// lists; the owner refills after every change of them.
template <class Record>
class RecordListModel : public DuiLib::IListModelUI {
  public:
    std::vector<const Record*>& rows() { return rows_; }
    const Record* At(int row) const {
        return row >= 0 && row < RowCount() ? rows_[static_cast<size_t>(row)] : nullptr;
    }
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    DuiLib::UINT_PTR Tag(int row) const override { return reinterpret_cast<DuiLib::UINT_PTR>(At(row)); }
    // Shows the rows in `list` (its model from then on; `makeRow` makes a
    // row control from the row template): selection and scrolling start afresh.
    void ShowIn(DuiLib::CListUI* list, const std::function<DuiLib::CControlUI*()>& makeRow) {
        if (list->GetModel() == this)
            list->ModelReset();
        else
            list->SetModel(this, makeRow);
    }
    void Reorder(const std::vector<int>& order) override {
        std::vector<const Record*> next;
        next.reserve(order.size());
        for (int old : order) next.push_back(rows_[static_cast<size_t>(old)]);
        rows_.swap(next);
    }

  protected:
    // Shows `row` in a row control of the template: texts, tooltips, and
    // the record as the tag of the row and of each text cell.
    void BindColumns(int row, DuiLib::CControlUI* control, const std::vector<ListColumn>& columns) const;

    std::vector<const Record*> rows_;
};

// The password list: title, user name (decrypted when shown), a mask where
// the entry has a password, address, note, and the "more" button.
class EntryListModel : public RecordListModel<vault::PasswordEntry> {
  public:
    explicit EntryListModel(vault::Vault& vault) : vault_(vault) {}
    static const std::vector<ListColumn>& Columns();
    std::string Data(int row, int column) const override;
    // With `showGroups` (search results, from every group) the title's
    // tooltip also names the entry's group, as its path from the top.
    void Bind(int row, DuiLib::CControlUI* control) const override;
    void SetShowGroups(bool show) { showGroups_ = show; }
    // "top / parent / group" of `groupId` (empty for the root).
    std::string GroupPath(int32_t groupId) const;

  private:
    vault::Vault& vault_;
    bool showGroups_ = false;
};

// The file list: stored name, time changed (date, hour and minute), size,
// and the "more" button.
class FileListModel : public RecordListModel<vault::FileEntry> {
  public:
    static const std::vector<ListColumn>& Columns();
    std::string Data(int row, int column) const override;
    void Bind(int row, DuiLib::CControlUI* control) const override { BindColumns(row, control, Columns()); }
};

}  // namespace ui
