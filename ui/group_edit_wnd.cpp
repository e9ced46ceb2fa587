#include "ui/group_edit_wnd.h"

#include "kit/markup.h"
#include "platform/ascii.h"
#include "ui/library_texts.h"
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

LRESULT CGroupEditWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT frame = 0;
    if (HandleFrameMessage(this, pm_, msg, wParam, lParam, /*emptyIsCaption=*/false, &frame))
        return frame;
    if (msg == WM_CREATE) {
        if (!BuildWindowLayout(this, pm_, "GroupEditWnd.xml", this)) return -1;
        editName_ = static_cast<CEditUI*>(pm_.FindControl("editName"));
        return editName_ ? 0 : -1;
    }
    if (msg == WM_CLOSE) {
        Leave();
        return 0;
    }
    LRESULT result = 0;
    if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CGroupEditWnd::OnFinalMessage(HWND) {
    if (app_.groupEditWnd == this) app_.groupEditWnd = nullptr;
    PostQuitMessage(0);
    delete this;
}

void CGroupEditWnd::Notify(TNotifyUI& msg) {
    if (app_.mainWnd) app_.mainWnd->NoteInput();
    if (!msg.pSender) return;
    const std::string& name = msg.pSender->GetName();
    if (msg.sType == "click") {
        if (name == "btnSave") {
            if (SaveGroupName()) Leave();
        } else if (name == "btnCancel" || name == "group_closebtn") {
            Leave();
        }
    } else if (msg.sType == "return" && name == "editName") {
        if (SaveGroupName()) Leave();
    }
}

void CGroupEditWnd::ShowGroupEditor(int show, int library, CTreeNodeUI* node, int32_t referenceId,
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
    editName_->SetTag(reinterpret_cast<UINT_PTR>(group));
    CControlUI* title = pm_.FindControl("labelGroupTitle");
    if (title) title->SetText(texts::kAddGroupTitle);
    if (group) {
        if (title) title->SetText(texts::kEditGroupTitle);
        std::string name;
        vault::DecodeText(group->name, &name);
        editName_->SetText(name);
    }
    POINT cursor = GetCursorPos();
    SetWindowPos(this, nullptr, cursor.x - 80, cursor.y - 80, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    if (app_.mainWnd) EnableWindow(app_.mainWnd, false);
    ShowWindow(true, true);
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
    const auto* renamed = reinterpret_cast<const vault::GroupRecord*>(editName_->GetTag());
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
    return editorLibrary_ == 1 ? main->AddItemGroupNode(targetNode_, id, name)
                               : main->AddFileGroupNode(targetNode_, id, name);
}

void CGroupEditWnd::Leave() {
    if (app_.mainWnd) EnableWindow(app_.mainWnd, true);
    DuiLib::ShowWindow(this, SW_HIDE);
}

}  // namespace ui
