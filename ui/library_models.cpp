/*
 * Builds the rows of the password and file lists from vault records: cell texts, tooltips, tags
 * and per-column sort keys. Keys caches one key vector per column, made through each model's
 * MakeKey and carried along by ReorderKeys when the list reorders its rows, so the cache holds
 * only between a ShowIn, which forgets it, and the next change of rows. BindColumns is the shared
 * binding path, and EntryListModel adds a group-path tooltip on top of it.
 */
#include "ui/library_models.h"

#include <cstring>

#include "kit/paint_manager.h"
#include "kit/text_order.h"
#include "ui/library_texts.h"
#include "ui/list_selection.h"
#include "vault/file_layout.h"
#include "vault/format_size.h"
#include "vault/stored_text.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

namespace {

// Lowercases ASCII letters only; other bytes, including multi-byte UTF-8, pass unchanged, so
// "Bank" and "bank" get the same key.
std::string AsciiLower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

// Keys are rebuilt only when their count differs from RowCount, so a refill with the same number
// of rows relies on ShowIn's ForgetKeys to drop the old keys. Example: the first sort of column 2
// with 3 rows grows keys_ to 3 vectors and fills only the last one with 3 keys.
const std::vector<SortKey>& LibraryListModel::Keys(int column) {
    const size_t c = static_cast<size_t>(column);
    if (keys_.size() <= c) keys_.resize(c + 1);
    std::vector<SortKey>& keys = keys_[c];
    const SortColumn sort = column >= 0 && c < Table().size() ? Table()[c].sort : SortColumn::kNone;
    if (static_cast<int>(keys.size()) != RowCount()) {
        keys.clear();
        keys.reserve(static_cast<size_t>(RowCount()));
        for (int row = 0; row < RowCount(); ++row) keys.push_back(MakeKey(row, sort));
    }
    return keys;
}

// order[pos] is the old index of the row now at pos, as in Reorder; a column whose keys were never
// made, or no longer match the row count, is emptied and made again on its next Keys call.
void LibraryListModel::ReorderKeys(const std::vector<int>& order) {
    for (std::vector<SortKey>& keys : keys_) {
        if (keys.size() != order.size()) {
            keys.clear();
            continue;
        }
        std::vector<SortKey> next;
        next.reserve(keys.size());
        for (int old : order) next.push_back(std::move(keys[static_cast<size_t>(old)]));
        keys.swap(next);
    }
}

// The row and its text cells carry the record pointer as tag, so SelectedRecords and a press on a
// cell both lead to the record. A button cell carries the row control instead, which SelectMenuRow
// turns back into a row index.
template <class Record>
void RecordListModel<Record>::BindColumns(int row, CControlUI* control,
                                          const std::vector<ListColumn>& columns) const {
    const UINT_PTR tag = Tag(row);
    control->SetTag(tag);
    for (size_t c = 0; c < columns.size(); ++c) {
        CControlUI* cell = RowCell(control, static_cast<int>(c), columns[c].cell);
        if (!cell) continue;
        if (columns[c].button) {
            cell->SetTag(reinterpret_cast<UINT_PTR>(control));
            continue;
        }
        std::string text = Data(row, static_cast<int>(c));
        if (columns[c].tooltip) cell->SetToolTip(text);
        cell->SetText(std::move(text));
        cell->SetTag(tag);
    }
}

// BindColumns is defined in this file, so these two instantiations are the ones other files link
// against.
template class RecordListModel<vault::PasswordEntry>;
template class RecordListModel<vault::FileEntry>;

const std::vector<ListColumn>& EntryListModel::Columns() {
    static const std::vector<ListColumn> columns = {
        {"item_title", true, false, SortColumn::kTitle},
        {"item_username", true, false, SortColumn::kUserName},
        {"item_password", false, false},
        {"item_address", true, false, SortColumn::kAddress},
        {"item_note", true, false},
        {"item_btnMore", false, true},
    };
    return columns;
}

std::string EntryListModel::Data(int row, int column) const {
    const vault::PasswordEntry* e = At(row);
    if (!e) return {};
    switch (column) {
        case kEntryTitle:
            return Decoded(e->title);
        case kEntryUserName: {
            std::string user;
            if (!e->userName.empty()) vault_.DecryptField(e->userName, &user);
            return user;
        }
        // The password is never decrypted for the list; only whether one is present shows.
        case kEntryPassword:
            return e->password.empty() ? std::string() : "********";
        case kEntryAddress:
            return Decoded(e->address);
        case kEntryNote:
            return Decoded(e->note);
        default:
            return {};
    }
}

SortKey EntryListModel::MakeKey(int row, SortColumn sort) const {
    SortKey key;
    const vault::PasswordEntry* e = At(row);
    if (!e) return key;
    // Columns without a key of their own leave the key empty, so every row ties.
    switch (sort) {
        case SortColumn::kTitle:
            key.text = AsciiLower(Decoded(e->title));
            break;
        case SortColumn::kUserName:
            // The user name as shown, in the locale's order.
            key.text = CollationKey(Data(row, kEntryUserName));
            break;
        case SortColumn::kAddress:
            key.text = AsciiLower(Decoded(e->address));
            break;
        default:
            break;
    }
    return key;
}

void EntryListModel::Bind(int row, CControlUI* control) const {
    BindColumns(row, control, Columns());
    const vault::PasswordEntry* e = At(row);
    CControlUI* title = RowCell(control, 0, Columns()[0].cell);
    // Without showGroups_ the title keeps the tooltip that BindColumns gave it.
    if (!showGroups_ || !e || !title) return;
    const std::string path = GroupPath(e->groupId);
    title->SetToolTip(Data(row, 0) + "\n" +
                      (path.empty() ? std::string(texts::kEntryInNoGroup)
                                    : FormatText(texts::kEntryInGroup, path.c_str())));
}

// Example: an entry in group 7 "Work", whose parent 3 is "Bank", whose parent is 0: the walk
// builds "Work", then "Bank / Work", then stops at id 0.
std::string EntryListModel::GroupPath(int32_t groupId) const {
    std::string path;
    // The root holds no record: the path is of the groups under it. A
    // damaged parent chain ends the walk rather than looping.
    for (int depth = 0; depth < 64 && groupId != 0; ++depth) {
        const vault::GroupRecord* group = nullptr;
        // A linear scan at each level; when ids repeat, the last match wins.
        for (const vault::GroupRecord& g : vault_.groups())
            if (g.id == groupId) group = &g;
        if (!group) break;
        path = path.empty() ? Decoded(group->name) : Decoded(group->name) + " / " + path;
        // A group that is its own parent would otherwise repeat until the depth cap.
        if (group->parentId == group->id) break;
        groupId = group->parentId;
    }
    return path;
}

const std::vector<ListColumn>& FileListModel::Columns() {
    static const std::vector<ListColumn> columns = {
        {"file_name", true, false, SortColumn::kFileName},
        {"file_modifytime", false, false, SortColumn::kFileTime},
        {"file_size", false, false, SortColumn::kFileSize},
        {"file_btnMore", false, true},
    };
    return columns;
}

std::string FileListModel::Data(int row, int column) const {
    const vault::FileEntry* f = At(row);
    if (!f) return {};
    switch (column) {
        case kFileNameColumn:
            return Decoded(f->name);
        case kFileTimeColumn:
            // Date, hour and minute; sorting still uses the seconds.
            return std::string(f->modified.data(), strnlen(f->modified.data(), 16));
        case kFileSizeColumn:
            return vault::FormatSize(f->size);
        default:
            return {};
    }
}

SortKey FileListModel::MakeKey(int row, SortColumn sort) const {
    SortKey key;
    const vault::FileEntry* f = At(row);
    if (!f) return key;
    switch (sort) {
        case SortColumn::kFileName:
            key.text = AsciiLower(Decoded(f->name));
            break;
        case SortColumn::kFileTime:
            // The full time, seconds included.
            key.text = AsciiLower(vault::TimeStampText(f->modified));
            break;
        case SortColumn::kFileSize:
            // Size sorts by number alone; the text stays empty, so only the number decides.
            key.number = f->size;
            break;
        default:
            break;
    }
    return key;
}

}  // namespace ui
