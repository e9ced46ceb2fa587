#include "ui/library_models.h"

#include <cstring>

#include "kit/paint_manager.h"
#include "ui/library_texts.h"
#include "ui/list_selection.h"
#include "vault/format_size.h"
#include "vault/stored_text.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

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

template class RecordListModel<vault::PasswordEntry>;
template class RecordListModel<vault::FileEntry>;

const std::vector<ListColumn>& EntryListModel::Columns() {
    static const std::vector<ListColumn> columns = {
        {"item_title", true, false},   {"item_username", true, false}, {"item_password", false, false},
        {"item_address", true, false}, {"item_note", true, false},     {"item_btnMore", false, true},
    };
    return columns;
}

std::string EntryListModel::Data(int row, int column) const {
    const vault::PasswordEntry* e = At(row);
    if (!e) return {};
    switch (column) {
        case 0:
            return Decoded(e->title);
        case 1: {
            std::string user;
            if (!e->userName.empty()) vault_.DecryptField(e->userName, &user);
            return user;
        }
        case 2:
            return e->password.empty() ? std::string() : "********";
        case 3:
            return Decoded(e->address);
        case 4:
            return Decoded(e->note);
        default:
            return {};
    }
}

void EntryListModel::Bind(int row, CControlUI* control) const {
    BindColumns(row, control, Columns());
    const vault::PasswordEntry* e = At(row);
    CControlUI* title = RowCell(control, 0, Columns()[0].cell);
    if (!showGroups_ || !e || !title) return;
    const std::string path = GroupPath(e->groupId);
    title->SetToolTip(Data(row, 0) + "\n" +
                      (path.empty() ? std::string(texts::kEntryInNoGroup)
                                    : FormatText(texts::kEntryInGroup, path.c_str())));
}

std::string EntryListModel::GroupPath(int32_t groupId) const {
    std::string path;
    // The root holds no record: the path is of the groups under it. A
    // damaged parent chain ends the walk rather than looping.
    for (int depth = 0; depth < 64 && groupId != 0; ++depth) {
        const vault::GroupRecord* group = nullptr;
        for (const vault::GroupRecord& g : vault_.groups())
            if (g.id == groupId) group = &g;
        if (!group) break;
        path = path.empty() ? Decoded(group->name) : Decoded(group->name) + " / " + path;
        if (group->parentId == group->id) break;
        groupId = group->parentId;
    }
    return path;
}

const std::vector<ListColumn>& FileListModel::Columns() {
    static const std::vector<ListColumn> columns = {
        {"file_name", true, false},
        {"file_modifytime", false, false},
        {"file_size", false, false},
        {"file_btnMore", false, true},
    };
    return columns;
}

std::string FileListModel::Data(int row, int column) const {
    const vault::FileEntry* f = At(row);
    if (!f) return {};
    switch (column) {
        case 0:
            return Decoded(f->name);
        case 1:
            // Date, hour and minute; sorting still uses the seconds.
            return std::string(f->modified.data(), strnlen(f->modified.data(), 16));
        case 2:
            return vault::FormatSize(f->size);
        default:
            return {};
    }
}

}  // namespace ui
