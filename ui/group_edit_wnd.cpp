#include "ui/group_edit_wnd.h"

#include "kit/markup.h"
#include "platform/ascii.h"
#include "ui/library_texts.h"
#include "ui/group_trees.h"
#include "ui/main_wnd.h"
#include "ui/vault_watch.h"
#include "ui/window_support.h"
#include "vault/stored_text.h"

namespace ui {

using namespace DuiLib;

namespace {

// Blanks and tabs before and after the name go; nothing else is trimmed.
std::string TrimBlanks(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

constexpr int kMaxNameBytes = 255;

}  // namespace

void CGroupEditWnd::Bind(ControlBinder& binder) {
    editName_ = binder.Bind<CEditUI>("editName");
    title_ = binder.Bind<CControlUI>("labelGroupTitle");
    binder.OnClick("btnSave", [this] {
        if (SaveGroupName()) Leave();
    });
    binder.OnClick("btnCancel", [this] { Leave(); });
    binder.OnClick("group_closebtn", [this] { Leave(); });
    binder.OnReturn("editName", [this] {
        if (SaveGroupName()) Leave();
    });
}

void CGroupEditWnd::ShowGroupEditor(int show, Library library, CTreeNodeUI* node, int32_t referenceId,
                                    const vault::GroupRecord* group) {
    if (show == 0) {
        Leave();
        return;
    }
    if (show != 5) return;
    editorLibrary_ = library;
    referenceId_ = referenceId;
    targetNode_ = node;
    editName_->SetText(std::string());
    renamed_ = group;
    title_->SetText(platform::Tr(group ? texts::kEditGroupTitle : texts::kAddGroupTitle));
    if (group) {
        std::string name;
        vault::DecodeText(group->name, &name);
        editName_->SetText(name);
    }
    Open();
    editName_->SetFocus();
}

bool CGroupEditWnd::SaveGroupName() {
    auto refuse = [this](const char* text) {
        ShowMessage(this, text, MB_OK | MB_ICONINFORMATION);
        editName_->SetFocus();
        return false;
    };
    const std::string name = TrimBlanks(editName_->GetText());
    if (name.empty()) return refuse(texts::kGroupNameEmpty);
    // The vault stores at most 255 bytes of a name; a longer one is refused
    // rather than cut.
    if (StoredLength(name) > kMaxNameBytes) return refuse(texts::kGroupNameLong);
    const vault::GroupRecord* renamed = renamed_;
    // A new group must differ from the other children of its parent; a
    // renamed one from its siblings (its own current name does not count).
    const int32_t parentId = renamed ? renamed->parentId : referenceId_;
    for (const vault::GroupRecord& g : app_.vault.groups()) {
        if (g.parentId != parentId || &g == renamed) continue;
        std::string existing;
        vault::DecodeText(g.name, &existing);
        if (platform::EqualIgnoringAsciiCase(existing, name)) return refuse(texts::kGroupNameTaken);
    }
    CMainWnd* main = app_.mainWnd;
    if (renamed) {
        const bool ok = app_.vault.RenameGroup(renamed, name);
        // Read again from a replaced file: the trees were rebuilt.
        if (main && main->watch().AfterChange()) return ok;
        if (!ok) {
            ShowMessage(this, texts::kSaveFailed + app_.vault.last_error().message(),
                        MB_OK | MB_ICONINFORMATION);
            return false;
        }
        if (targetNode_) {
            targetNode_->SetItemText(name);
            targetNode_->SetItemTextColor(0xff696f75);
        }
        return true;
    }
    if (!main) return false;
    int32_t id = app_.vault.NextGroupId();
    return main->groups().AddGroupNode(editorLibrary_, targetNode_, id, name);
}

}  // namespace ui
