/*
 * Runs the password-entry page. Bind wires the list, the editor, the search box, the menus and the
 * cell presses to handlers, and Fill or Search pick the entries that ShowRows hands to rows_ for
 * building list rows. The editor's entry, edited_, is kept among the listed rows: a search that
 * would hide it first settles its unsaved text. A floating edit, editMovable_, lays a pressed
 * cell's text over it and is hidden on scroll, sort, refill or any other press. Copies go through
 * a lazily made ClipboardGuard, and Release empties every field, list and search when the vault is
 * let go.
 */
#include "ui/password_library.h"

#include <algorithm>

#include "kit/backend.h"
#include "kit/controls/menu.h"
#include "ui/clipboard_guard.h"
#include "ui/desktop_opener.h"
#include "ui/entry_export.h"
#include "ui/entry_search.h"
#include "ui/failure_texts.h"
#include "ui/generator_wnd.h"
#include "ui/library_texts.h"
#include "ui/list_selection.h"
#include "ui/list_sort.h"
#include "ui/group_trees.h"
#include "ui/main_wnd.h"
#include "ui/timer_ids.h"
#include "ui/vault_watch.h"
#include "ui/window_support.h"
#include "vault/stored_text.h"

namespace ui {

using namespace DuiLib;

namespace {

// The same id creates the guard and is matched in OnClipboardTimer.
constexpr UINT_PTR kClipboardTimerId = timers::kClipboardClear;

// A row cell's tag is read as the address of its entry; a null control gives null.
const vault::PasswordEntry* EntryOf(CControlUI* control) {
    return control ? reinterpret_cast<const vault::PasswordEntry*>(control->GetTag()) : nullptr;
}

}  // namespace

PasswordLibrary::PasswordLibrary(CMainWnd& frame, AppContext& app) : frame_(frame), app_(app), rows_(app.vault) {}

PasswordLibrary::~PasswordLibrary() = default;

void PasswordLibrary::Bind(ControlBinder& binder) {
    list_ = binder.Bind<CTrackListUI>("listItems");
    layout_ = binder.Bind<CControlUI>("layoutListItems");
    editTitle_ = binder.Bind<CEditUI>("editTitle");
    editUserName_ = binder.Bind<CEditUI>("editUserName");
    editPassword_ = binder.Bind<CEditUI>("editPassword");
    editAddress_ = binder.Bind<CEditUI>("editAddress");
    editNote_ = binder.Bind<CEditUI>("editNote");
    optShowPassword_ = binder.Bind<COptionUI>("optShowPassword");
    editMovable_ = binder.Bind<CEditUI>("editMovable");
    editSearch_ = binder.Bind<CEditUI>("editSearch");
    // The overlay starts hidden and only a pressed cell shows it.
    if (editMovable_) editMovable_->SetVisible(false);

    // The click comes before the option flips: plain text exactly while the
    // option ends up selected.
    binder.OnClick("optShowPassword", [this] { editPassword_->SetPasswordMode(optShowPassword_->IsSelected()); });
    binder.OnClick("btnCopyPwd", [this] { CopyEditorPassword(); });
    binder.OnClick("btnGeneratePwd", [this] { GeneratePassword(); });
    binder.On("menu", "btnGeneratePwd", [this](TNotifyUI&) {
        if (app_.generatorWnd) app_.generatorWnd->ShowGeneratorSettings();
    });
    meter_.Bind(binder, "editPassword", "labelPasswordStrength", StrengthKind::kEntry);
    binder.OnClick("btnAddNewItem", [this] { ClearEditor(); });
    binder.OnClick("btnDeleteItem", [this] { DeleteSelected(); });
    binder.OnClick("btnExportItem", [this] { ExportSelected(); });
    binder.OnClick("btnSaveItem", [this] { Save(); });
    binder.OnClick("btnUrlGo", [this] { OpenAddress(); });
    binder.OnClick("btnClearSearch", [this] {
        editSearch_->SetText(std::string());
        Search(std::string());
    });
    // Enter moves through the editor's fields; on the note it saves.
    binder.OnReturn("editTitle", [this] { editUserName_->SetFocus(); });
    binder.OnReturn("editUserName", [this] { editPassword_->SetFocus(); });
    binder.OnReturn("editPassword", [this] { editAddress_->SetFocus(); });
    binder.OnReturn("editAddress", [this] { editNote_->SetFocus(); });
    binder.OnReturn("editNote", [this] { Save(); });
    // wParam carries the selected row's index.
    binder.On("itemselect", "listItems", [this](TNotifyUI& msg) { LoadEditor(static_cast<int>(msg.wParam)); });
    binder.On("menu", "listItems", [this](TNotifyUI& msg) { ShowRowMenu(msg); });
    binder.On("textchanged", "editSearch", [this](TNotifyUI&) { Search(editSearch_->GetText()); });
    binder.On("setfocus", "editSearch", [this](TNotifyUI&) {
        // The texts to search are made ready before the first key.
        if (!search_) search_ = std::make_unique<EntrySearch>();
        // Called on every focus, so a new search starts from the vault's current entries.
        search_->Prepare(app_.vault);
    });
    for (const char* header : {"header_item_title", "header_item_username", "header_item_password",
                               "header_item_address", "header_item_note", "header_item_oper"})
        binder.On("headerclick", header, [this](TNotifyUI& msg) { SortList(msg.pSender); });
    // A pressed cell shows its text over it; the row's "…" opens its menu.
    for (const char* cell : {"item_title", "item_username", "item_password", "item_address"})
        binder.OnRowCell("setfocus", cell, [this](TNotifyUI& msg) { ShowFieldOverlay(msg.pSender); });
    binder.OnRowCell("click", "item_btnMore", [this](TNotifyUI& msg) { ShowRowMenu(msg); });
    // The rows' body scrolls (wheel, keys, scroll bar): the overlay stays behind.
    if (list_ && list_->GetList()) list_->GetList()->SetName("listItemsBody");
    // The body was renamed above so its scroll notifications can be matched here by name.
    binder.On("scroll", "listItemsBody", [this](TNotifyUI&) { HideFieldOverlay(); });

    // MenuRow gives -1 when the menu's row no longer holds its entry, and CopyRowPassword then
    // falls back to the current selection.
    binder.OnMenu("menuCopyPwd", [this] { CopyRowPassword(MenuRow()); });
    binder.OnMenu(Library::kPasswords, "menuAdd", [this] { ClearEditor(); });
    binder.OnMenu(Library::kPasswords, "menuDelete", [this] { DeleteSelected(); });
    binder.OnMenu(Library::kPasswords, "menuExport", [this] { ExportSelected(); });
}

// ---- Showing entries ----

void PasswordLibrary::Show() {
    // Starts at the root group with an empty editor; SelectItem(-1) leaves no group highlighted in
    // the tree.
    frame_.groups().ShowPanes(Library::kPasswords);
    Fill(vault::kPasswordRootId);
    ClearEditor();
    frame_.groups().TreeOf(Library::kPasswords)->SelectItem(-1);
}

void PasswordLibrary::SetVisible(bool visible) { layout_->SetVisible(visible); }

void PasswordLibrary::EndSearch() {
    if (!editSearch_->GetText().empty()) editSearch_->SetText(std::string());
    // The remembered search is dropped too, so a later Cancel in Search has nothing stale to
    // restore.
    shownSearch_.clear();
}

void PasswordLibrary::Fill(int32_t groupId) {
    // Remembered so a cleared search can return to this group.
    shownGroup_ = groupId;
    // The search's folded texts live only while one search is typed: any
    // fill (after every change of the entries) starts them afresh.
    if (search_) search_->Invalidate();
    std::vector<const vault::PasswordEntry*> rows;
    // Only entries whose groupId equals this group are listed; entries of its subgroups are not.
    for (const vault::PasswordEntry& e : app_.vault.entries()) {
        if (e.groupId == groupId) rows.push_back(&e);
    }
    ShowRows(std::move(rows));
}

// found marks search results, which rows_ shows together with their groups.
void PasswordLibrary::ShowRows(std::vector<const vault::PasswordEntry*> rows, bool found) {
    HideFieldOverlay();
    // New rows come in vault order, so the header's sort marks no longer apply.
    ClearSortMarks(list_);
    rows_.rows() = std::move(rows);
    rows_.SetShowGroups(found);
    editMovable_->SetVisible(false);
    // Each row is built from listitem.xml on demand.
    rows_.ShowIn(list_, [this] { return rowBuilder_.Create("listitem.xml", &frame_, &frame_.pm()); });
}

void PasswordLibrary::Search(const std::string& text) {
    if (!search_) search_ = std::make_unique<EntrySearch>();
    // Blank or whitespace-only text counts as cleared: "  " refills the chosen group instead of
    // searching.
    const bool cleared = text.find_first_not_of(" \t") == std::string::npos;
    std::vector<const vault::PasswordEntry*> rows;
    if (!cleared) rows = search_->Find(app_.vault, text);
    // The editor never shows an entry the list lacks: its unsaved text is
    // settled first, and Cancel keeps the search that was shown.
    auto listed = [&] {
        // When cleared, the edited entry stays visible only if it belongs to the shown group;
        // otherwise only if the search found it.
        return cleared ? edited_->groupId == shownGroup_
                       : std::find(rows.begin(), rows.end(), edited_) != rows.end();
    };
    if (edited_ && StillHeld(edited_) && !listed()) {
        if (!SettleUnsavedText()) {
            // Refused: the box gets back the text that was shown, and the list is left unchanged.
            editSearch_->SetText(shownSearch_);
            return;
        }
        ResetEditor();
        if (!cleared) rows = search_->Find(app_.vault, text);  // a save changed the texts
    }
    // Stored only once the list will follow this text.
    shownSearch_ = text;
    if (cleared) {
        // Cleared: the chosen group again.
        Fill(shownGroup_);
        return;
    }
    ShowRows(std::move(rows), true);
}

void PasswordLibrary::Refresh(int32_t groupId) {
    if (search_) search_->Invalidate();  // the entries changed
    // A box holding non-blank text reruns that search over the changed entries; otherwise the
    // given group is filled.
    if (editSearch_->GetText().find_first_not_of(" \t") != std::string::npos) {
        Search(editSearch_->GetText());
    } else {
        Fill(groupId);
    }
}

// ---- Deleting and exporting ----

void PasswordLibrary::DeleteSelected() {
    std::vector<const vault::PasswordEntry*> entries = SelectedRecords<vault::PasswordEntry>(list_);
    if (entries.empty()) {
        ShowMessage(&frame_, texts::kSelectEntriesToDelete, MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::vector<std::string> titles;
    // Decoded titles let the question name each entry being deleted.
    for (const vault::PasswordEntry* e : entries) titles.push_back(Decoded(e->title));
    std::string question =
        DeleteQuestion(texts::kConfirmDeleteEntry, texts::kConfirmDeleteEntries, titles);
    if (ShowMessage(&frame_, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // Read before DeleteEntries, so no entry pointer is used after the delete.
    const int32_t group = entries.back()->groupId;
    // One index write for all of them: a thousand rows go at once, and a
    // failed write leaves every entry in place.
    const bool deleted = app_.vault.DeleteEntries(entries);
    // When the watch reports true, nothing more is done here.
    if (frame_.watch().AfterChange()) return;
    // A failed write shows the vault's own error text after the save-failed message.
    if (!deleted) {
        ShowMessage(&frame_, texts::kSaveFailed + app_.vault.last_error().message(),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    // After a delete the list is refilled (or the search rerun), the editor is emptied and the
    // counts are updated.
    Refresh(group);
    ClearEditor();
    frame_.UpdateStatusBar();
}

void PasswordLibrary::ExportSelected() {
    std::vector<const vault::PasswordEntry*> entries = SelectedRecords<vault::PasswordEntry>(list_);
    if (entries.empty()) {
        ShowMessage(&frame_, texts::kSelectEntriesToExport, MB_OK | MB_ICONINFORMATION);
        return;
    }
    FileDialogRequest request;
    request.owner = &frame_;
    request.title = "导出密码条目";
    request.proposedName = "MyPassword.txt";
    request.filters = {{"文本文件", "*.txt"}};
    const std::string path = SaveFileDialog(request);
    if (path.empty()) return;
    // Export refuses any file the vault counts as a vault file, so no vault is overwritten with
    // plain text.
    if (app_.vault.IsVaultFile(path)) {
        ShowMessage(&frame_, texts::kExportCannotCreate + path, MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::vector<ExportedEntry> lines;
    lines.reserve(entries.size());
    for (const vault::PasswordEntry* e : entries) {
        ExportedEntry line;
        line.title = Decoded(e->title);
        app_.vault.DecryptField(e->userName, &line.userName);
        app_.vault.DecryptField(e->password, &line.password);
        line.address = Decoded(e->address);
        lines.push_back(std::move(line));
    }
    ExportFailure failure;
    platform::Status s =
        WriteEntryExport(app_.vault.file_system(), path, lines, &failure);
    // The decrypted passwords are overwritten with zeros whether the write worked or not.
    for (ExportedEntry& line : lines) std::fill(line.password.begin(), line.password.end(), '\0');
    // Running out of space gets its own message; all other failures name the chosen file and the
    // cause.
    if (failure == ExportFailure::kWrite && s.IsNoSpace()) {
        // Nothing was exported (a file that was there is kept as it was).
        ShowMessage(&frame_, texts::kExportWriteFailed, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (failure != ExportFailure::kNone) {
        // The cause names the chosen file, not the hidden one written first.
        ShowMessage(&frame_,
                    texts::kExportCannotCreate + path + "\r\n\r\n" +
                        WriteFailureCause(s, platform::DirName(path), path),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Reports how many entries were written, and where.
    ShowMessage(&frame_, FormatText(texts::kExportDone, static_cast<int>(lines.size()), path.c_str()),
                MB_OK | MB_ICONINFORMATION);
}

// ---- Password tools ----

ClipboardGuard& PasswordLibrary::Clipboard() {
    // Made on first use, with the frame as owner of its clear timer.
    if (!clipboard_) clipboard_ = std::make_unique<ClipboardGuard>(&frame_, kClipboardTimerId);
    return *clipboard_;
}

void PasswordLibrary::CopyRowPassword(int row) {
    // The default row of -1 means the current selection; a missing entry or an empty stored
    // password copies nothing.
    const vault::PasswordEntry* entry = rows_.At(row >= 0 ? row : list_->GetCurSel());
    if (!entry || entry->password.empty()) return;
    std::string password;
    // A failed decrypt copies nothing.
    if (!app_.vault.DecryptField(entry->password, &password)) return;
    // Cleared after the app's clipClearSeconds; the local copy is zeroed right after.
    Clipboard().Put(password, app_.clipClearSeconds);
    std::fill(password.begin(), password.end(), '\0');
}

void PasswordLibrary::CopyRowUserName() {
    const vault::PasswordEntry* entry = rows_.At(list_->GetCurSel());
    if (!entry || entry->userName.empty()) return;
    std::string user;
    if (!app_.vault.DecryptField(entry->userName, &user)) return;
    Clipboard().Put(user, app_.clipClearSeconds);
    std::fill(user.begin(), user.end(), '\0');
}

// Ctrl+F, C, B, N and S are handled here and return true; any other letter returns false for the
// caller to handle.
bool PasswordLibrary::OnCtrlKey(int letter) {
    switch (letter) {
        case 'F':
            editSearch_->SetFocus();
            return true;
        case 'C':
            CopyRowPassword();
            return true;
        case 'B':
            CopyRowUserName();
            return true;
        case 'N':
            ClearEditor();
            return true;
        case 'S':
            Save();
            return true;
        default:
            return false;
    }
}

void PasswordLibrary::ClearClipboardSecret() {
    // Does nothing until something was copied, since the guard is made only then.
    if (clipboard_) clipboard_->Clear();
}

bool PasswordLibrary::OnClipboardTimer(UINT_PTR id) {
    // Other timer ids return false so their own handlers get them.
    if (!clipboard_ || id != clipboard_->timerId()) return false;
    clipboard_->Expire();
    return true;
}

// ---- Overlay, row menu and notifications ----

void PasswordLibrary::ShowFieldOverlay(CControlUI* label) {
    const vault::PasswordEntry* entry = EntryOf(label);
    // Needs a backend to post the placement to the UI thread.
    if (!entry || !Backend()) return;
    // Placed once the press that focused the cell has been handled: the list
    // looks for the row under the pointer, and the overlay must not be there
    // yet, or the press would look like one outside every row.
    const std::string name = label->GetName();
    int row = 0;
    // Walks up from the cell until a control the list knows as a row, taking that row's index.
    for (CControlUI* p = label; p && p->GetParent(); p = p->GetParent()) {
        if ((row = list_->GetItemIndex(p)) >= 0) break;
    }
    // The entry, cell name and row are captured by value so the later call can check they still
    // match.
    Backend()->RunOnUiThread(&frame_, [this, entry, name, row] { PlaceFieldOverlay(entry, name, row); });
}

void PasswordLibrary::PlaceFieldOverlay(const vault::PasswordEntry* entry, const std::string& name, int row) {
    CControlUI* rowControl = list_->GetItemAt(row);
    CControlUI* label = rowControl ? frame_.pm().FindSubControlByName(rowControl, name.c_str()) : nullptr;
    // The list changed meanwhile: nothing to show.
    if (!label || EntryOf(label) != entry) return;
    // Emptied before showing so the previous cell's text never appears at the new place.
    editMovable_->SetText(std::string());
    editMovable_->SetVisible(true);
    const RECT& cell = label->GetPos();
    const RECT& parent = layout_->GetPos();
    // Float positions are relative to layout_: a cell at left 300 in a layout at left 200 lands at
    // 100.
    editMovable_->SetFloatPos(RECT{cell.left - parent.left, cell.top - parent.top,
                                   cell.right - parent.left, cell.bottom - parent.top});
    std::string text;
    // The cell's column picks the field, decrypted or decoded; any other column shows empty text.
    switch (CellColumn(list_, label)) {
        case kEntryUserName:
            app_.vault.DecryptField(entry->userName, &text);
            break;
        case kEntryPassword:
            app_.vault.DecryptField(entry->password, &text);
            break;
        case kEntryTitle:
            text = Decoded(entry->title);
            break;
        case kEntryAddress:
            text = Decoded(entry->address);
            break;
        default:
            break;
    }
    editMovable_->SetText(text);
    // Only the local copy is zeroed; the edit keeps its own text.
    std::fill(text.begin(), text.end(), '\0');
}

void PasswordLibrary::HideFieldOverlay() {
    if (!editMovable_->IsVisible()) return;
    editMovable_->SetVisible(false);
    editMovable_->SetText(std::string());
}

void PasswordLibrary::ShowRowMenu(TNotifyUI& msg) {
    HideFieldOverlay();
    // The row and its tag are remembered so MenuRow can tell whether the row still holds the same
    // entry when a menu item is chosen.
    menuRow_ = SelectMenuRow(list_, msg);
    CControlUI* row = list_->GetItemAt(menuRow_);
    menuEntryTag_ = row ? row->GetTag() : 0;
    if (row) ShowListMenu(frame_, msg, "menu_item.xml");
}

int PasswordLibrary::MenuRow() const {
    CControlUI* row = list_->GetItemAt(menuRow_);
    // A row that is gone, or that now carries another tag (for example after a refill), gives -1.
    return row && row->GetTag() == menuEntryTag_ ? menuRow_ : -1;
}

void PasswordLibrary::SortList(CControlUI* header) {
    HideFieldOverlay();
    SortByHeader(header, list_);
}

void PasswordLibrary::OnAreaPress(int x, int y) {
    declined_ = nullptr;  // a new press: a refused row may be asked about again
    if (!list_->IsVisible()) return;
    // A press on the overlay keeps it (selecting its text); any other press
    // hides it, and a pressed cell places it anew once the press is handled.
    if (editMovable_->IsVisible() && InsideRect(editMovable_->GetPos(), x, y)) return;
    HideFieldOverlay();
    // A press inside the list but outside the band of rows clears the selection and the editor,
    // once any unsaved text is settled; a refused settle keeps both.
    if (!InsideRect(RowBand(list_), x, y)) {
        if (InsideRect(list_->GetPos(), x, y)) {
            if (!SettleUnsavedText()) return;
            list_->UnSelectAllItems();
            ClearEditor();
        }
    }
}

void PasswordLibrary::Release() {
    // Release empties the clipboard secret, the search, every editor field and the list. edited_
    // and declined_ are reset so no pointer into the released entries remains.
    ClearClipboardSecret();
    if (search_) search_->Invalidate();
    editSearch_->SetText(std::string());
    shownSearch_.clear();
    edited_ = nullptr;
    declined_ = nullptr;
    for (CEditUI* edit : {editTitle_, editUserName_, editPassword_, editAddress_, editNote_, editMovable_})
        edit->SetText(std::string());
    list_->RemoveAll();
    rows_.rows().clear();
}

}  // namespace ui
