// The entry editor of the password library: loading a row, the unsaved-text
// question, saving, and the editor's password tools.

#include <algorithm>

#include "ui/clipboard_guard.h"
#include "ui/desktop_opener.h"
#include "ui/group_trees.h"
#include "ui/library_texts.h"
#include "ui/main_wnd.h"
#include "ui/password_library.h"
#include "ui/vault_watch.h"
#include "ui/window_support.h"
#include "vault/password_generator.h"

namespace ui {

using namespace DuiLib;

namespace {

// The vault keeps at most 255 bytes of each secret.
constexpr int kMaxSecretBytes = 255;

}  // namespace

bool PasswordLibrary::StillHeld(const vault::PasswordEntry* entry) const {
    // A group's deletion takes its entries with it.
    for (const vault::PasswordEntry& e : app_.vault.entries())
        if (&e == entry) return true;
    return false;
}

void PasswordLibrary::LoadEditor(int index) {
    const vault::PasswordEntry* entry = rows_.At(index);
    // A row no longer chosen (the press's release after a Cancel) loads nothing.
    if (!entry || !list_->IsSelectedIndex(index)) return;
    if (entry == edited_) {
        if (HasUnsavedText()) return;  // already in the editor, with its edits
    } else if (entry == declined_ && HasUnsavedText()) {
        // The same press's release: asked once already, the answer stands.
        SelectRowOf(edited_);
        return;
    } else if (!SettleUnsavedText()) {
        declined_ = entry;
        return;
    }
    declined_ = nullptr;
    // A save rebuilt the rows: the chosen entry's row is chosen again.
    if (rows_.At(list_->GetCurSel()) != entry) SelectRowOf(entry);
    edited_ = entry;
    editTitle_->SetText(Decoded(entry->title));
    editAddress_->SetText(Decoded(entry->address));
    editNote_->SetText(Decoded(entry->note));
    std::string text;
    app_.vault.DecryptField(entry->userName, &text);
    editUserName_->SetText(text);
    app_.vault.DecryptField(entry->password, &text);
    editPassword_->SetText(text);
    std::fill(text.begin(), text.end(), '\0');
    meter_.Update();
}

void PasswordLibrary::ClearEditor() {
    ResetEditor();
    editTitle_->SetFocus();
}

void PasswordLibrary::ResetEditor() {
    edited_ = nullptr;
    for (CEditUI* edit : {editTitle_, editUserName_, editPassword_, editAddress_, editNote_})
        edit->SetText(std::string());
    meter_.Update();
}

bool PasswordLibrary::SettleUnsavedText() {
    if (edited_ && !StillHeld(edited_)) edited_ = nullptr;  // deleted with its group
    if (!HasUnsavedText()) return true;
    switch (ShowMessage(&frame_, texts::kAskSaveEntry, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            if (Save()) return true;
            break;
        case IDNO:
            ClearEditor();
            return true;
        default:
            break;
    }
    SelectRowOf(edited_);
    return false;
}

void PasswordLibrary::SelectRowOf(const vault::PasswordEntry* entry) {
    for (int i = 0; entry && i < rows_.RowCount(); ++i) {
        if (rows_.At(i) == entry) {
            list_->SelectItem(i, false, false);
            return;
        }
    }
    list_->UnSelectAllItems();
}

std::string PasswordLibrary::UnsavedEntryName() const {
    if (!HasUnsavedText()) return std::string();
    // "new entry"
    if (!edited_) return editTitle_->GetText().empty() ? "新条目" : editTitle_->GetText();
    std::string title = Decoded(edited_->title);
    return title.empty() ? "无标题" : title;  // "untitled"
}

bool PasswordLibrary::HasUnsavedText() const {
    const vault::PasswordEntry* entry = edited_;
    if (entry && !StillHeld(entry)) return false;  // gone with its group
    if (!entry) {
        for (CEditUI* edit : {editTitle_, editUserName_, editPassword_, editAddress_, editNote_})
            if (!edit->GetText().empty()) return true;
        return false;
    }
    std::string user, password;
    app_.vault.DecryptField(entry->userName, &user);
    app_.vault.DecryptField(entry->password, &password);
    bool changed = editTitle_->GetText() != Decoded(entry->title) ||
                   editUserName_->GetText() != user || editPassword_->GetText() != password ||
                   editAddress_->GetText() != Decoded(entry->address) ||
                   editNote_->GetText() != Decoded(entry->note);
    std::fill(password.begin(), password.end(), '\0');
    return changed;
}

bool PasswordLibrary::Save() {
    const std::string title = editTitle_->GetText();
    const std::string user = editUserName_->GetText();
    const std::string password = editPassword_->GetText();
    const std::string address = editAddress_->GetText();
    const std::string note = editNote_->GetText();
    auto refuse = [this](const std::string& text, CControlUI* focus) {
        ShowMessage(&frame_, text, MB_OK | MB_ICONINFORMATION);
        if (focus) focus->SetFocus();
        return false;
    };
    if (title.empty() && user.empty() && password.empty() && address.empty() && note.empty())
        return refuse(texts::kAllFieldsEmpty, editTitle_);
    // The vault keeps at most 255 bytes of each secret: a longer one is
    // refused, never cut.
    if (StoredLength(user) > kMaxSecretBytes) return refuse(texts::kUserNameTooLong, editUserName_);
    if (StoredLength(password) > kMaxSecretBytes) return refuse(texts::kPasswordTooLong, editPassword_);

    int32_t group;
    bool saved;
    if (const vault::PasswordEntry* entry = edited_) {
        group = entry->groupId;
        saved = app_.vault.EditEntry(entry, title, user, password, address, note);
    } else {
        group = frame_.groups().SelectedGroupId(Library::kPasswords);
        saved = app_.vault.AddEntry(group, title, user, password, address, note) != nullptr;
    }
    if (frame_.watch().AfterChange()) {
        if (saved) ClearEditor();
        return saved;
    }
    if (!saved) {
        // The typed text stays in the editor; the vault keeps what the disk holds.
        return refuse(texts::kSaveFailed + app_.vault.last_error().message(), nullptr);
    }
    // Emptied before the list is made again, which may ask about the editor.
    ClearEditor();
    Refresh(group);
    frame_.UpdateStatusBar();
    return true;
}

void PasswordLibrary::CopyEditorPassword() {
    Clipboard().Put(editPassword_->GetText(), app_.clipClearSeconds);
}

void PasswordLibrary::GeneratePassword() {
    // The settings of [generator]; at most 128 ASCII characters, so the
    // password always fits the 255 bytes an entry keeps.
    static_assert(vault::kMaxGeneratedLength <= kMaxSecretBytes);
    std::string password;
    if (!vault::GeneratePassword(app_.generator, &password)) return;
    editPassword_->SetText(password);
    std::fill(password.begin(), password.end(), '\0');
    meter_.Update();
}

void PasswordLibrary::OpenAddress() {
    const std::string address = editAddress_->GetText();
    bool web = (address.size() > 10 && address.compare(0, 7, "http://") == 0) ||
               address.compare(0, 8, "https://") == 0;
    if (!web) return;
    // One argument to the desktop's opener, never a command line.
    platform::Status s = app_.openWithDefaultApp ? app_.openWithDefaultApp(address)
                                                 : platform::Status::NotFound("no opener");
    if (!s.ok()) ShowMessage(&frame_, OpenFailureText(address, s), MB_OK | MB_ICONINFORMATION);
}

}  // namespace ui
