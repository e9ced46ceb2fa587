// The password library of the library page: the entry list of one group
// (or of a search over every group), the editor of one entry, export, the
// password tools, opening the address, the cell overlay and the row menu.

#include <algorithm>

#include "kit/backend.h"
#include "kit/controls/menu.h"
#include "platform/random.h"
#include "ui/clipboard_guard.h"
#include "ui/entry_export.h"
#include "ui/entry_search.h"
#include "ui/library_texts.h"
#include "ui/list_selection.h"
#include "ui/list_sort.h"
#include "ui/main_wnd.h"
#include "ui/vault_watch.h"
#include "ui/window_support.h"
#include "vault/stored_text.h"

namespace ui {

using namespace DuiLib;

namespace {

// Timer id handed to the clipboard guard; OnClipboardTimer answers only the guard's own id.
constexpr UINT_PTR kClipboardTimerId = 8002;
// Search results shown by a keystroke at once, and per later step.
constexpr size_t kFirstResultRows = 200;
// With 1500 results, 200 rows show at once, then 1000 on the next UI turn and the last 300 on the
// turn after.
constexpr size_t kResultRowsPerStep = 1000;
// Longest user name or password, in stored bytes, that SaveItem accepts.
constexpr int kMaxSecretBytes = 255;

// The 86 places the generator draws from (the digits are there twice).
constexpr char kPasswordAlphabet[] =
    "0123456789qazwsxedcrfvtgbyhnujmikolp0123456789QAZXSWEDCVFRTGBNHYUJMKIOLP!@#$%^&*()_+-=";
// Length of each generated password in characters.
constexpr int kGeneratedLength = 16;

std::string Decoded(const std::string& stored) {
    std::string text;
    vault::DecodeText(stored, &text);
    return text;
}

const vault::PasswordEntry* EntryOf(CControlUI* control) {
    return control ? reinterpret_cast<const vault::PasswordEntry*>(control->GetTag()) : nullptr;
}

// The cells of "listitem.xml", in their order.
const char* const kItemCells[] = {"item_title", "item_username", "item_password",
                                  "item_address", "item_note", "item_btnMore"};

// index must be 0 to 5, the position of the cell's name in kItemCells.
CControlUI* Cell(CControlUI* row, int index) { return RowCell(row, index, kItemCells[index]); }

// Cells get the row's tag, so EntryOf on a cell, as used by the overlay, finds the same entry as
// the row.
void SetCell(CControlUI* row, int index, const std::string& text,
             bool tooltip) {
    CControlUI* cell = Cell(row, index);
    if (!cell) return;
    cell->SetText(text);
    if (tooltip) cell->SetToolTip(text);
    cell->SetTag(row->GetTag());
}

}  // namespace

// ---- Showing entries ----

void CMainWnd::ShowItemLibrary() {
    ShowLibraryPanes(1);
    FillItemList(vault::kPasswordRootId);
    ClearItemEditor();
    treeItem_->SelectItem(-1);
}

// Shows every entry whose groupId matches, in the vault's order, after the old rows are retired.
// The overlay edit is hidden because the cell it covered is gone.
void CMainWnd::FillItemList(int32_t groupId) {
    shownItemGroup_ = groupId;
    // The search's folded texts live only while one search is typed: any
    // fill (after every change of the entries) starts them afresh.
    if (search_) search_->Invalidate();
    RetireItemRows();
    editMovable_->SetVisible(false);
    for (const vault::PasswordEntry& e : app_.vault.entries()) {
        if (e.groupId == groupId) AddItemRow(e);
    }
}

// The row tag is the entry's address in the vault's list. The user name is decrypted only when
// stored, shown in clear, then zeroed. The password is not decrypted here; a fixed mask appears
// only when one is stored.
void CMainWnd::AddItemRow(const vault::PasswordEntry& entry) {
    CControlUI* row = itemRowBuilder_.Create("listitem.xml", this, &pm_);
    if (!row) return;
    row->SetTag(reinterpret_cast<UINT_PTR>(&entry));
    std::string user;
    if (!entry.userName.empty()) app_.vault.DecryptField(entry.userName, &user);
    SetCell(row, 0, Decoded(entry.title), true);
    SetCell(row, 1, user, true);
    SetCell(row, 2, entry.password.empty() ? std::string() : "********", false);
    SetCell(row, 3, Decoded(entry.address), true);
    SetCell(row, 4, Decoded(entry.note), true);
    if (CControlUI* more = Cell(row, 5)) more->SetTag(reinterpret_cast<UINT_PTR>(row));
    row->SetFixedHeight(32);
    listItems_->Add(row);
    std::fill(user.begin(), user.end(), '\0');
}

void CMainWnd::SearchEntries(const std::string& text) {
    if (!search_) search_ = std::make_unique<EntrySearch>();
    // Text made only of spaces and tabs counts as cleared.
    if (text.find_first_not_of(" \t") == std::string::npos) {
        // Cleared: the chosen group again.
        FillItemList(shownItemGroup_);
        return;
    }
    EntrySearch::Pending& pending = search_->pending;
    pending.rows = search_->Find(app_.vault, text);
    pending.next = 0;
    // Raising the generation makes any batch still queued for an earlier search return at once.
    const uint64_t generation = ++pending.generation;
    RetireItemRows();
    editMovable_->SetVisible(false);
    ShowSearchRows(generation, kFirstResultRows);
}

// Adds up to count rows from where the last batch stopped, then queues the next kResultRowsPerStep
// rows on the UI thread until all results are shown. Without Backend(), only this batch appears.
void CMainWnd::ShowSearchRows(uint64_t generation, size_t count) {
    if (!search_ || search_->pending.generation != generation) return;
    EntrySearch::Pending& pending = search_->pending;
    const size_t end = std::min(pending.rows.size(), pending.next + count);
    for (; pending.next < end; ++pending.next) AddItemRow(*pending.rows[pending.next]);
    if (pending.next < pending.rows.size() && Backend())
        Backend()->RunOnUiThread(this, [this, generation] { ShowSearchRows(generation, kResultRowsPerStep); });
}

// Takes the rows out of the list body first, so RemoveAll finds an empty body and the rows outlive
// it. Each row and its cells are reaped from the paint manager and moved to retiredRows_ for
// DestroyRetiredRows.
void CMainWnd::RetireItemRows() {
    auto* body = static_cast<CListBodyUI*>(listItems_->GetList());
    std::vector<CControlUI*> rows;
    rows.swap(body->Items());
    listItems_->RemoveAll();  // selection and drag state; the body is empty now
    if (rows.empty()) return;
    // The window forgets every part of the old rows (focus, hover, presses).
    for (CControlUI* row : rows) {
        pm_.ReapObjects(row);
        if (auto* cells = static_cast<CContainerUI*>(row->GetInterface("Container"))) {
            for (int i = 0; i < cells->GetCount(); ++i) pm_.ReapObjects(cells->GetItemAt(i));
        }
        retiredRows_.emplace_back(row);
    }
    // A pass is queued only when retiredRows_ held nothing before these rows joined it, so one
    // chain of passes runs at a time.
    if (retiredRows_.size() == rows.size() && Backend())
        Backend()->RunOnUiThread(this, [this] { DestroyRetiredRows(); });
}

// Drops up to 2000 rows from the end of retiredRows_ per UI turn and queues itself again while any
// remain; 4500 rows go in turns of 2000, 2000 and 500.
void CMainWnd::DestroyRetiredRows() {
    constexpr size_t kRowsPerTurn = 2000;
    size_t n = std::min(kRowsPerTurn, retiredRows_.size());
    retiredRows_.erase(retiredRows_.end() - static_cast<std::ptrdiff_t>(n), retiredRows_.end());
    if (!retiredRows_.empty() && Backend())
        Backend()->RunOnUiThread(this, [this] { DestroyRetiredRows(); });
}

// Shows `groupId`'s entries, or the results again while a search is typed.
void CMainWnd::RefreshItemList(int32_t groupId) {
    if (search_) search_->Invalidate();  // the entries changed
    if (editSearch_ && editSearch_->GetText().find_first_not_of(" \t") != std::string::npos) {
        // The group is recorded so that clearing the search later returns to it.
        shownItemGroup_ = groupId;
        SearchEntries(editSearch_->GetText());
    } else {
        FillItemList(groupId);
    }
}

// ---- The editor ----

void CMainWnd::LoadItemEditor(int index) {
    // Binds the editor to the entry through the title edit's tag, which SaveItem and
    // HasUnsavedEntryText read. An index with no entry row leaves the editor unchanged.
    const vault::PasswordEntry* entry = EntryOf(listItems_->GetItemAt(index));
    if (!entry) return;
    editTitle_->SetTag(reinterpret_cast<UINT_PTR>(entry));
    editTitle_->SetText(Decoded(entry->title));
    editAddress_->SetText(Decoded(entry->address));
    editNote_->SetText(Decoded(entry->note));
    std::string text;
    app_.vault.DecryptField(entry->userName, &text);
    editUserName_->SetText(text);
    app_.vault.DecryptField(entry->password, &text);
    editPassword_->SetText(text);
    std::fill(text.begin(), text.end(), '\0');
}

// A zero tag unbinds the editor, so the next save adds a new entry.
void CMainWnd::ClearItemEditor() {
    editTitle_->SetTag(0);
    for (CEditUI* edit : {editTitle_, editUserName_, editPassword_, editAddress_, editNote_})
        edit->SetText(std::string());
    editTitle_->SetFocus();
}

// When unbound, any non-empty field counts as unsaved. When bound, the five fields are compared
// with the entry's decoded and decrypted values.
bool CMainWnd::HasUnsavedEntryText() const {
    const auto* entry = reinterpret_cast<const vault::PasswordEntry*>(editTitle_->GetTag());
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

bool CMainWnd::SaveItem() {
    const std::string title = editTitle_->GetText();
    const std::string user = editUserName_->GetText();
    const std::string password = editPassword_->GetText();
    const std::string address = editAddress_->GetText();
    const std::string note = editNote_->GetText();
    auto refuse = [this](const std::string& text, CControlUI* focus) {
        ShowMessage(this, text, MB_OK | MB_ICONINFORMATION);
        if (focus) focus->SetFocus();
        return false;
    };
    // All five fields empty is refused; any single filled field is enough for an entry.
    if (title.empty() && user.empty() && password.empty() && address.empty() && note.empty())
        return refuse(texts::kAllFieldsEmpty, editTitle_);
    // The vault keeps at most 255 bytes of each secret: a longer one is
    // refused, never cut.
    if (StoredLength(user) > kMaxSecretBytes) return refuse(texts::kUserNameTooLong, editUserName_);
    if (StoredLength(password) > kMaxSecretBytes) return refuse(texts::kPasswordTooLong, editPassword_);

    int32_t group;
    bool saved;
    // An existing entry keeps its group. A new one goes to the password tree's selected group, or
    // to the library number when none is selected.
    if (const vault::PasswordEntry* entry = EntryOf(editTitle_)) {
        group = entry->groupId;
        saved = app_.vault.EditEntry(entry, title, user, password, address, note);
    } else {
        group = SelectedGroupId(1);
        saved = app_.vault.AddEntry(group, title, user, password, address, note) != nullptr;
    }
    // When AfterChange reports true, the list is not refreshed here; a saved entry still clears
    // the editor.
    if (watch_->AfterChange()) {
        if (saved) ClearItemEditor();
        return saved;
    }
    if (!saved) {
        // The typed text stays in the editor; the vault keeps what the disk holds.
        return refuse(texts::kSaveFailed + app_.vault.last_error().message(), nullptr);
    }
    RefreshItemList(group);
    UpdateStatusBar();
    ClearItemEditor();
    return true;
}

// ---- Deleting and exporting ----

void CMainWnd::DeleteItems() {
    std::vector<const vault::PasswordEntry*> entries = SelectedRecords<vault::PasswordEntry>(listItems_);
    if (entries.empty()) {
        ShowMessage(this, texts::kSelectEntriesToDelete, MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::string question = FormatText(texts::kConfirmDeleteEntries, static_cast<int>(entries.size()));
    if (ShowMessage(this, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // Read before DeleteEntries removes the records.
    const int32_t group = entries.back()->groupId;
    // One index write for all of them: a thousand rows go at once, and a
    // failed write leaves every entry in place.
    const bool deleted = app_.vault.DeleteEntries(entries);
    if (watch_->AfterChange()) return;
    if (!deleted) {
        ShowMessage(this, texts::kSaveFailed + app_.vault.last_error().message(),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    RefreshItemList(group);
    ClearItemEditor();
    UpdateStatusBar();
}

void CMainWnd::ExportItems() {
    std::vector<const vault::PasswordEntry*> entries = SelectedRecords<vault::PasswordEntry>(listItems_);
    if (entries.empty()) {
        ShowMessage(this, texts::kSelectEntriesToExport, MB_OK | MB_ICONINFORMATION);
        return;
    }
    FileDialogRequest request;
    request.owner = this;
    request.title = "导出密码条目";
    request.proposedName = "MyPassword.txt";
    request.filters = {{"文本文件", "*.txt"}};
    const std::string path = SaveFileDialog(request);
    if (path.empty()) return;
    // The vault's own file is refused as the target.
    if (app_.vault.IsVaultFile(path)) {
        ShowMessage(this, texts::kExportCannotCreate + path, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Only title, user name, password and address are written; the secrets are decrypted into the
    // lines.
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
    // The passwords are zeroed on every outcome, before any message is shown.
    for (ExportedEntry& line : lines) std::fill(line.password.begin(), line.password.end(), '\0');
    if (failure == ExportFailure::kCreate) {
        ShowMessage(this, texts::kExportCannotCreate + path + "\r\n\r\n" + s.message(),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (failure == ExportFailure::kWrite) {
        // Nothing was exported (a file that was there is kept as it was).
        ShowMessage(this, std::string(texts::kExportWriteFailed) + "\r\n\r\n" + s.message(),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShowMessage(this, FormatText(texts::kExportDone, static_cast<int>(lines.size()), path.c_str()),
                MB_OK | MB_ICONINFORMATION);
}

// ---- Password tools ----

void CMainWnd::CopyEditorPassword() {
    // The guard is made on first use and is handed app_.clipClearSeconds with the text.
    if (!clipboard_) clipboard_ = std::make_unique<ClipboardGuard>(this, kClipboardTimerId);
    clipboard_->Put(editPassword_->GetText(), app_.clipClearSeconds);
}

void CMainWnd::CopyRowPassword() {
    const vault::PasswordEntry* entry = EntryOf(listItems_->GetItemAt(listItems_->GetCurSel()));
    // Nothing is copied when no entry row is current, the entry has no password, or decryption
    // fails.
    if (!entry || entry->password.empty()) return;
    std::string password;
    if (!app_.vault.DecryptField(entry->password, &password)) return;
    if (!clipboard_) clipboard_ = std::make_unique<ClipboardGuard>(this, kClipboardTimerId);
    clipboard_->Put(password, app_.clipClearSeconds);
    std::fill(password.begin(), password.end(), '\0');
}

void CMainWnd::ClearClipboardSecret() {
    if (clipboard_) clipboard_->Clear();
}

// Returns true only for the guard's own timer, which it then expires; other ids are left to other
// handlers.
bool CMainWnd::OnClipboardTimer(UINT_PTR id) {
    if (!clipboard_ || id != clipboard_->timerId()) return false;
    clipboard_->Expire();
    return true;
}

void CMainWnd::GeneratePassword() {
    constexpr int kPlaces = sizeof(kPasswordAlphabet) - 1;  // 86
    // Bytes at or above the largest multiple of 86 are drawn again, so every
    // place is equally likely.
    constexpr int kLimit = 256 / kPlaces * kPlaces;
    std::string password;
    while (static_cast<int>(password.size()) < kGeneratedLength) {
        unsigned char bytes[32];
        // If the random source fails, the editor keeps the text it had.
        if (!platform::SecureRandomBytes(bytes, sizeof bytes)) return;
        for (unsigned char b : bytes) {
            // With 86 places, kLimit is 172, so bytes 0 to 171 are used and 172 to 255 are drawn
            // again. Byte 90 picks place 90 % 86 = 4. A batch of 32 bytes yields about 21 usable
            // ones, so one batch usually fills all 16 places.
            if (b < kLimit && static_cast<int>(password.size()) < kGeneratedLength)
                password.push_back(kPasswordAlphabet[b % kPlaces]);
        }
    }
    editPassword_->SetText(password);
    std::fill(password.begin(), password.end(), '\0');
}

void CMainWnd::OpenAddress() {
    const std::string address = editAddress_->GetText();
    bool web = (address.size() > 10 && address.compare(0, 7, "http://") == 0) ||
               address.compare(0, 8, "https://") == 0;
    if (!web) return;
    // One argument to the desktop's opener, never a command line.
    platform::Status s = app_.openWithDefaultApp ? app_.openWithDefaultApp(address)
                                                 : platform::Status::NotFound("no opener");
    if (!s.ok()) ShowMessage(this, "无法打开地址: " + s.message(), MB_OK | MB_ICONINFORMATION);
}

// ---- Overlay, row menu and notifications ----

void CMainWnd::ShowFieldOverlay(CControlUI* label) {
    // Needs a control with an entry tag and a backend; controls without an entry tag are ignored
    // here.
    const vault::PasswordEntry* entry = EntryOf(label);
    if (!entry || !Backend()) return;
    // Placed once the press that focused the cell has been handled: the list
    // looks for the row under the pointer, and the overlay must not be there
    // yet, or the press would look like one outside every row.
    const std::string name = label->GetName();
    int row = 0;
    // Walks up from the cell to the first ancestor that is a row of the list. Only its index and
    // the cell's name are kept, since the rows may be replaced before the queued call runs.
    for (CControlUI* p = label; p && p->GetParent(); p = p->GetParent()) {
        if ((row = listItems_->GetItemIndex(p)) >= 0) break;
    }
    Backend()->RunOnUiThread(this, [this, entry, name, row] { PlaceFieldOverlay(entry, name, row); });
}

// Finds the cell again by row index and name and checks that it still shows the same entry. The
// overlay is cleared, shown and placed over the cell in coordinates relative to the list's layout,
// then filled.
void CMainWnd::PlaceFieldOverlay(const vault::PasswordEntry* entry, const std::string& name, int row) {
    CControlUI* rowControl = listItems_->GetItemAt(row);
    CControlUI* label = rowControl ? pm_.FindSubControlByName(rowControl, name.c_str()) : nullptr;
    // The list changed meanwhile: nothing to show.
    if (!label || EntryOf(label) != entry) return;
    editMovable_->SetText(std::string());
    editMovable_->SetVisible(true);
    const RECT& cell = label->GetPos();
    const RECT& parent = layoutListItems_->GetPos();
    editMovable_->SetFloatPos(RECT{cell.left - parent.left, cell.top - parent.top,
                                   cell.right - parent.left, cell.bottom - parent.top});
    std::string text;
    if (name == "item_username") {
        app_.vault.DecryptField(entry->userName, &text);
    } else if (name == "item_password") {
        app_.vault.DecryptField(entry->password, &text);
    } else if (name == "item_title") {
        text = Decoded(entry->title);
    } else if (name == "item_address") {
        text = Decoded(entry->address);
    }
    // Names not matched above, such as item_note, leave the overlay empty.
    editMovable_->SetText(text);
    std::fill(text.begin(), text.end(), '\0');
}

// From a row's more button, only that row is selected, found through the row address in the
// button's tag. From the list's own menu message, at least one row must already be selected.
void CMainWnd::ShowRowMenu(TNotifyUI& msg) {
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    const bool button = name == "item_btnMore" || name == "file_btnMore";
    CTrackListUI* list = button ? (currentLibrary_ == 1 ? listItems_ : listFiles_)
                                : static_cast<CTrackListUI*>(msg.pSender);
    if (button) {
        int index = list->GetItemIndex(reinterpret_cast<CControlUI*>(msg.pSender->GetTag()));
        if (index < 0) return;
        list->UnSelectAllItems();
        list->SelectItem(index, false, true);
    } else if (list->GetSelectItemCount() < 1) {
        return;
    }
    POINT at = msg.ptMouse;
    ClientToScreen(this, &at);
    // For a more button its name picks the menu; otherwise the list the message came from does.
    const bool items = button ? name == "item_btnMore" : list == listItems_;
    CMenuWnd::Show(this, items ? "menu_item.xml" : "menu_file.xml", at);
}

void CMainWnd::SortList(CControlUI* header) {
    const std::string& name = header->GetName();
    // Headers whose names start with header_file_ sort the file list; every other header sorts the
    // password list.
    CTrackListUI* list = name.rfind("header_file_", 0) == 0 ? listFiles_ : listItems_;
    SortByHeader(header, list);
}

void CMainWnd::OnPasswordLibraryClick(const std::string& name, TNotifyUI& msg) {
    if (name == "optItemLib") {
        ShowItemLibrary();
    } else if (name == "optShowPassword") {
        // The click comes before the option flips: plain text exactly while
        // the option ends up selected.
        editPassword_->SetPasswordMode(optShowPassword_->IsSelected());
    } else if (name == "btnCopyPwd") {
        CopyEditorPassword();
    } else if (name == "btnGeneratePwd") {
        GeneratePassword();
    } else if (name == "btnAddNewItem") {
        ClearItemEditor();
    } else if (name == "btnDeleteItem") {
        DeleteItems();
    } else if (name == "btnExportItem") {
        ExportItems();
    } else if (name == "btnSaveItem" || name == "editNote") {
        // A click message from editNote also saves.
        SaveItem();
    } else if (name == "item_btnMore") {
        ShowRowMenu(msg);
    } else if (name == "btnUrlGo") {
        OpenAddress();
    } else if (name == "btnClearSearch") {
        if (editSearch_) editSearch_->SetText(std::string());
        // Searching for an empty text refills the group shown before the search.
        SearchEntries(std::string());
    } else if (name == "editTitle") {
        // Each of the first four editor fields moves focus to the next field on its click message.
        editUserName_->SetFocus();
    } else if (name == "editUserName") {
        editPassword_->SetFocus();
    } else if (name == "editPassword") {
        editAddress_->SetFocus();
    } else if (name == "editAddress") {
        editNote_->SetFocus();
    }
}

void CMainWnd::OnListNotify(TNotifyUI& msg) {
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    if (msg.sType == "itemselect") {
        // wParam carries the selected row's index.
        if (name == "listItems") LoadItemEditor(static_cast<int>(msg.wParam));
    } else if (msg.sType == "setfocus") {
        if (name == "editSearch") {
            // The texts to search are made ready before the first key.
            if (!search_) search_ = std::make_unique<EntrySearch>();
            search_->Prepare(app_.vault);
        } else {
            // Other focused controls may open the cell overlay; ShowFieldOverlay ignores those
            // without an entry tag.
            ShowFieldOverlay(msg.pSender);
        }
    } else if (msg.sType == "headerclick") {
        SortList(msg.pSender);
    } else if (msg.sType == "menu") {
        ShowRowMenu(msg);
    } else if (msg.sType == "textchanged" && name == "editSearch") {
        SearchEntries(editSearch_->GetText());
    }
}

// The focused control's name prefix picks the list: password cells start with item_, file cells
// with file_. Failing that, a focused control of exactly 840 by 328 pixels deletes from the shown
// library.
void CMainWnd::OnDeleteKey() {
    CControlUI* focus = pm_.GetFocus();
    if (!focus) return;
    const std::string& name = focus->GetName();
    if (name.rfind("item_", 0) == 0) {
        DeleteItems();
    } else if (name.rfind("file_", 0) == 0) {
        DeleteFiles();
    } else if (RectWidth(focus->GetPos()) == 840 && RectHeight(focus->GetPos()) == 328) {
        if (currentLibrary_ == 1) {
            DeleteItems();
        } else {
            DeleteFiles();
        }
    }
}

void CMainWnd::OnListAreaPress(int x, int y) {
    // The row band of a list: from its top to the end of its last row.
    auto rowBand = [](CTrackListUI* list) {
        RECT rc = list->GetPos();
        // The band is 30 pixels plus 32 per row, the fixed row height. A list at top 100 with 5
        // rows gives a band ending at 290, never past the list's own bottom.
        long bottom = rc.top + 30 + 32L * list->GetCount();
        if (bottom < rc.bottom) rc.bottom = bottom;
        return rc;
    };
    auto inside = [x, y](const RECT& rc) {
        return x >= rc.left && x <= rc.right && y >= rc.top && y <= rc.bottom;
    };
    // A press inside the file list but below its rows clears the file selection.
    if (listFiles_->IsVisible() && !inside(rowBand(listFiles_)) && inside(listFiles_->GetPos()))
        listFiles_->UnSelectAllItems();
    if (listItems_->IsVisible()) {
        // A press on the password rows keeps the overlay visible. Below them it is hidden, and a
        // press still inside the list also clears the selection and the editor.
        if (inside(rowBand(listItems_))) {
            editMovable_->SetVisible(true);
        } else {
            editMovable_->SetVisible(false);
            if (inside(listItems_->GetPos())) {
                listItems_->UnSelectAllItems();
                ClearItemEditor();
            }
        }
    }
}

}  // namespace ui
