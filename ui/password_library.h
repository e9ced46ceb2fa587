#pragma once

// PasswordLibrary: the password half of the library page. The entry list of
// one group (or of a search over every group), the editor of one entry,
// export, the password tools, opening the address, the plain-text overlay
// of a pressed cell, the row menu and the clipboard's clearing.
//
// Every row shows one vault::PasswordEntry (EntryListModel); ShowRows() is
// the one place the rows change. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/controls/edit.h"
#include "kit/controls/option.h"
#include "kit/markup.h"
#include "ui/app_context.h"
#include "ui/control_binder.h"
#include "ui/library_models.h"
#include "ui/strength_meter.h"
#include "ui/track_list.h"

namespace ui {

class CMainWnd;
class EntrySearch;
class ClipboardGuard;

class PasswordLibrary {
  public:
    PasswordLibrary(CMainWnd& frame, AppContext& app);
    ~PasswordLibrary();

    // Binds the library's controls and registers its handlers and menu commands.
    void Bind(ControlBinder& binder);

    // Shows the library with the root group's entries and an empty editor.
    void Show();
    // Shows or hides the library's half of the page.
    void SetVisible(bool visible);
    // Shows the entries of `groupId`.
    void Fill(int32_t groupId);
    // Shows `groupId`'s entries, or the results again while a search is
    // typed (the chosen group stays the tree's: the search's end shows it).
    void Refresh(int32_t groupId);
    // Shows the entries of every group that match `text` (empty: the chosen group).
    void Search(const std::string& text);
    // Empties the search field (which shows the chosen group again).
    void EndSearch();

    void LoadEditor(int index);
    void ClearEditor();
    // Empties the editor (a new entry) without moving the focus.
    void ResetEditor();
    // Whether the editor holds text that is not saved (never lost to a lock).
    bool HasUnsavedText() const;
    // The title of the entry whose editor text is unsaved ("新条目" for a new
    // one); empty when nothing is unsaved.
    std::string UnsavedEntryName() const;
    bool Save();
    // Before the editor is given to another row, group, library or search:
    // unsaved text is saved, discarded or kept as the person answers. True
    // when the caller may go on; false (Cancel, or a refused save) to stay
    // on the edited entry, whose row is chosen again.
    bool SettleUnsavedText();
    void DeleteSelected();
    void ExportSelected();
    void SortList(DuiLib::CControlUI* header);

    // The library's Ctrl shortcuts (`letter` 'A'..'Z'): F search, C copy the
    // current entry's password, B its user name, N new entry, S save. False
    // for another letter.
    bool OnCtrlKey(int letter);

    // The overlay shows over the cell it was placed on only: it goes when the
    // list scrolls (the wheel anywhere), sorts or refills, when another row is
    // pressed, and when a row menu opens.
    void HideFieldOverlay();

    // Clears a password put on the clipboard if it is still there.
    void ClearClipboardSecret();
    // The clipboard's clearing timer; false for another timer.
    bool OnClipboardTimer(DuiLib::UINT_PTR id);
    // A press at (x, y) of the window: outside the rows it ends the selection.
    void OnAreaPress(int x, int y);
    // Empties the views that point at the vault's records.
    void Release();

    // The group whose entries the list shows.
    int32_t shownGroup() const { return shownGroup_; }
    DuiLib::CTrackListUI* list() const { return list_; }

  private:
    // Shows `rows` as the list's rows (selection, scrolling and the overlay
    // start afresh); `found` rows (a search's) name their groups.
    void ShowRows(std::vector<const vault::PasswordEntry*> rows, bool found = false);
    // Whether `entry` is still one of the vault's entries.
    bool StillHeld(const vault::PasswordEntry* entry) const;
    // Chooses `entry`'s row (without loading it) when it is listed, else none.
    void SelectRowOf(const vault::PasswordEntry* entry);
    void CopyEditorPassword();
    // Copies the password of the entry `row` shows (the current row when -1).
    void CopyRowPassword(int row = -1);
    // Copies the user name of the current row's entry (cleared as a password is).
    void CopyRowUserName();
    // The row the last row menu opened on, while it still shows the same entry; else -1.
    int MenuRow() const;
    void GeneratePassword();
    void OpenAddress();
    void ShowFieldOverlay(DuiLib::CControlUI* label);

    void PlaceFieldOverlay(const vault::PasswordEntry* entry, const std::string& name, int row);
    void ShowRowMenu(DuiLib::TNotifyUI& msg);
    ClipboardGuard& Clipboard();

    CMainWnd& frame_;
    AppContext& app_;
    DuiLib::CTrackListUI* list_ = nullptr;
    DuiLib::CControlUI* layout_ = nullptr;
    DuiLib::CEditUI* editTitle_ = nullptr;
    DuiLib::CEditUI* editUserName_ = nullptr;
    DuiLib::CEditUI* editPassword_ = nullptr;
    DuiLib::CEditUI* editAddress_ = nullptr;
    DuiLib::CEditUI* editNote_ = nullptr;
    DuiLib::COptionUI* optShowPassword_ = nullptr;
    DuiLib::CEditUI* editMovable_ = nullptr;
    DuiLib::CEditUI* editSearch_ = nullptr;
    // The entry the editor shows (nullptr: a new one).
    const vault::PasswordEntry* edited_ = nullptr;
    // The entry whose row was refused (Cancel) since the last press: the
    // press's release chooses it again and is refused without a question.
    const vault::PasswordEntry* declined_ = nullptr;
    // The row the last row menu opened on and the entry it showed then.
    int menuRow_ = -1;
    DuiLib::UINT_PTR menuEntryTag_ = 0;
    int32_t shownGroup_ = vault::kPasswordRootId;
    std::unique_ptr<EntrySearch> search_;
    // The search text the list shows (empty: the group).
    std::string shownSearch_;
    std::unique_ptr<ClipboardGuard> clipboard_;
    EntryListModel rows_;
    StrengthMeter meter_;
    DuiLib::CDialogBuilder rowBuilder_;
};

}  // namespace ui
