#pragma once

// The rows of both libraries' lists as models of the kit's list: the records
// shown, in list order, and how each column shows and sorts one. A column is
// one line in its table plus one case in Data (and one in MakeKey when it
// sorts by a key of its own).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/controls/list.h"
#include "ui/list_sort.h"
#include "vault/vault.h"

namespace ui {

// A column of a row template: its cell's name (the template's children are
// the columns in order, as are the list's headers), whether the cell's
// tooltip repeats its text, whether it is the row's "more" button (its tag is
// the row control, for the row menu, in place of a text), and what its
// header sorts by.
struct ListColumn {
    const char* cell;
    bool tooltip;
    bool button;
    SortColumn sort = SortColumn::kNone;
};

// What a row sorts by in one column: rows compare by `number`, then by the
// bytes of `text`.
struct SortKey {
    std::string text;
    int64_t number = 0;
};

// A library list's model: its column table and its rows' sort keys. Keys are
// made once per fill, when a column is first sorted, and follow the rows
// when they are sorted, so sorting again (the other way, or after another
// column) costs only the sort.
class LibraryListModel : public DuiLib::IListModelUI {
  public:
    virtual const std::vector<ListColumn>& Table() const = 0;
    // The keys of every row for `column` (an index into Table()), in row order.
    const std::vector<SortKey>& Keys(int column);

  protected:
    // The key of `row` for `sort`; an absent record or text gives an empty key.
    virtual SortKey MakeKey(int row, SortColumn sort) const = 0;
    // The rows changed: keys are made afresh.
    void ForgetKeys() { keys_.clear(); }
    void ReorderKeys(const std::vector<int>& order);

  private:
    std::vector<std::vector<SortKey>> keys_;  // per column; empty until sorted by
};

// The records of one list, in list order. Rows point into the vault's
// lists; the owner refills after every change of them.
template <class Record>
class RecordListModel : public LibraryListModel {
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
        ForgetKeys();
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
        ReorderKeys(order);
    }

  protected:
    // Shows `row` in a row control of the template: texts, tooltips, and
    // the record as the tag of the row and of each text cell.
    void BindColumns(int row, DuiLib::CControlUI* control, const std::vector<ListColumn>& columns) const;

    std::vector<const Record*> rows_;
};

// The columns of the password list and of the file list, in table order.
enum EntryColumn { kEntryTitle, kEntryUserName, kEntryPassword, kEntryAddress, kEntryNote, kEntryMore };
enum FileColumn { kFileNameColumn, kFileTimeColumn, kFileSizeColumn, kFileMoreColumn };

// The password list: title, user name (decrypted when shown), a mask where
// the entry has a password, address, note, and the "more" button.
class EntryListModel : public RecordListModel<vault::PasswordEntry> {
  public:
    explicit EntryListModel(vault::Vault& vault) : vault_(vault) {}
    static const std::vector<ListColumn>& Columns();
    const std::vector<ListColumn>& Table() const override { return Columns(); }
    std::string Data(int row, int column) const override;
    // With `showGroups` (search results, from every group) the title's
    // tooltip also names the entry's group, as its path from the top.
    void Bind(int row, DuiLib::CControlUI* control) const override;
    void SetShowGroups(bool show) { showGroups_ = show; }
    // "top / parent / group" of `groupId` (empty for the root).
    std::string GroupPath(int32_t groupId) const;

  protected:
    SortKey MakeKey(int row, SortColumn sort) const override;

  private:
    vault::Vault& vault_;
    bool showGroups_ = false;
};

// The file list: stored name, time changed (date, hour and minute), size,
// and the "more" button.
class FileListModel : public RecordListModel<vault::FileEntry> {
  public:
    static const std::vector<ListColumn>& Columns();
    const std::vector<ListColumn>& Table() const override { return Columns(); }
    std::string Data(int row, int column) const override;
    void Bind(int row, DuiLib::CControlUI* control) const override { BindColumns(row, control, Columns()); }

  protected:
    SortKey MakeKey(int row, SortColumn sort) const override;
};

}  // namespace ui
