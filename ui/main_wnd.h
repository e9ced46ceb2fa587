#pragma once

// CMainWnd: the program's one top-level window. A fixed header and three
// pages of which one shows, following the vault's state: the create page
// (None), the unlock page (Locked) and the library page (Open).
//
// Files: main_wnd.cpp (frame, messages, dispatch, drops, close path, lock),
// main_wnd_create.cpp (create page), main_wnd_unlock.cpp (unlock page,
// opening another vault, the library page switch), main_wnd_file_lib.cpp,
// main_wnd_password_lib.cpp and main_wnd_groups.cpp (the library page).
//
// UI thread only. Owns the progress window; reaches the vault, the job
// record and the dialogs through the application context.

#include <memory>
#include <string>
#include <vector>

#include "kit/controls/edit.h"
#include "kit/controls/label.h"
#include "kit/controls/option.h"
#include "kit/controls/tree.h"
#include "kit/markup.h"
#include "kit/paint_manager.h"
#include "kit/window.h"
#include "ui/app_context.h"
#include "ui/previews.h"
#include "ui/track_list.h"
#include "vault/job_thread.h"

namespace ui {

class CProcessWnd;
class EntrySearch;
class ClipboardGuard;
class VaultWatch;

class CMainWnd : public DuiLib::CWindowWnd,
                 public DuiLib::INotifyUI,
                 public DuiLib::IDialogBuilderCallback {
  public:
    explicit CMainWnd(AppContext& app);
    ~CMainWnd() override;

    const char* GetWindowClassName() const override { return "_MarlowInnerMainWnd_"; }
    DuiLib::UINT GetClassStyle() const override {
        return DuiLib::CS_VREDRAW | DuiLib::CS_HREDRAW | DuiLib::CS_DBLCLKS |
               DuiLib::CS_DROPSHADOW;
    }
    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::CControlUI* CreateControl(const char* className) override;

    // Page switches.
    void ShowCreatePage();
    void ShowUnlockPage();
    void ShowLibraryPage(bool refresh);

    // Create page.
    void CommitCreate();
    void BrowseVaultPath();
    void ChooseCreateUnlockFile();
    void ToggleCreatePasswordView();
    void CancelCreate();
    // The proposed path of a new vault: "MyCoffer.kdx", "MyCoffer1.kdx" … in
    // the default vault folder (empty when there is none).
    static std::string DefaultVaultPath();

    // Unlock page and other vaults.
    void UnlockWithPassword();
    void UnlockWithFile();
    void UnlockWithPath(const std::string& path);
    void OpenOtherVault();

    // Change password (the dialog, refused while a job runs).
    void ChangePassword();

    // Locks an open vault: jobs are never running here (see LockIfIdle); the
    // key and lists are dropped, previews removed, the unlock page shown.
    void LockVault();
    // Milliseconds of idleness after which the vault locks (0 = never).
    void SetLockAfter(int64_t ms) { lockAfterMs_ = ms; }
    // The auto-lock check: locks when the vault is open, the idle time has
    // passed, and no job, dialog or unsaved entry text is in the way.
    bool LockIfIdle();
    // Input seen: the idle time starts again.
    void NoteInput();

    // Whether a file job runs: the progress window is visible.
    bool JobRunning() const;
    // Stops a running job (cancel and wait), as the progress window's Cancel does.
    void StopJob();

    // ---- The library page (filled by the libraries' files). ----
    void FillGroupTrees();
    void ShowItemLibrary();
    void ShowFileLibrary();
    void FillFileList(int32_t groupId);
    void UpdateStatusBar();
    // Empties the views that point at the vault's records (before they go).
    void ReleaseLibraryViews();
    // Whether the entry editor holds text that is not saved (never lost to a lock).
    bool HasUnsavedEntryText() const;
    void OnPasswordLibraryClick(const std::string& name, DuiLib::TNotifyUI& msg);
    void OnFileLibraryClick(const std::string& name, DuiLib::TNotifyUI& msg);
    void OnGroupNotify(DuiLib::TNotifyUI& msg);
    void OnListNotify(DuiLib::TNotifyUI& msg);
    void OnMenuCommand(const std::string& name);
    void OnDeleteKey();
    void OnListAreaPress(int x, int y);
    void AddDroppedFiles(const std::vector<std::string>& paths);
    void AddFilesByDialog();
    void StartAddFiles(std::vector<std::string> paths);
    void ExportFiles();
    void StartExport(const std::string& folder, std::vector<vault::FileEntry> entries, bool preview);
    bool PreviewFile();
    void DeleteFiles();

    // ---- Group trees and the group menu (main_wnd_groups.cpp). ----
    // Add a group under `parent` (nullptr: the library's root) and its node;
    // false when the vault refused it (the reason is shown).
    bool AddItemGroupNode(DuiLib::CTreeNodeUI* parent, int32_t id, const std::string& name);
    bool AddFileGroupNode(DuiLib::CTreeNodeUI* parent, int32_t id, const std::string& name);
    void DeleteItemGroupNode(DuiLib::CTreeNodeUI* node);
    void DeleteFileGroupNode(DuiLib::CTreeNodeUI* node);
    // The tree row to select once `node` is gone (-1: none), computed before.
    int SelectionAfterDelete(int library, DuiLib::CTreeNodeUI* node) const;
    void ShowGroupMenu();
    // Shows the panes, switch and tree of a library (1 passwords, 2 files)
    // and clears the other tree's selection and the search.
    void ShowLibraryPanes(int library);
    // The group chosen in a library's tree, or its root (1 or 2).
    int32_t SelectedGroupId(int library) const;
    DuiLib::CTreeViewUI* TreeOf(int library) const { return library == 1 ? treeItem_ : treeFile_; }

    // ---- Password library (main_wnd_password_lib.cpp). ----
    void FillItemList(int32_t groupId);
    void LoadItemEditor(int index);
    void ClearItemEditor();
    bool SaveItem();
    void DeleteItems();
    void ExportItems();
    void CopyEditorPassword();
    void CopyRowPassword();
    void GeneratePassword();
    void OpenAddress();
    void ShowFieldOverlay(DuiLib::CControlUI* label);
    void PlaceFieldOverlay(const vault::PasswordEntry* entry, const std::string& name, int row);
    void ShowRowMenu(DuiLib::TNotifyUI& msg);
    void SortList(DuiLib::CControlUI* header);
    // Shows the entries of every group that match `text` (empty: the chosen group).
    void SearchEntries(const std::string& text);
    // Clears a password put on the clipboard if it is still there.
    void ClearClipboardSecret();
    // The clipboard's clearing timer; false for another timer.
    bool OnClipboardTimer(DuiLib::UINT_PTR id);
    // The group whose entries the list shows.
    int32_t shownItemGroup() const { return shownItemGroup_; }
    // The group whose files the list shows.
    int32_t shownFileGroup() const { return shownFileGroup_; }

    // The close path: stops a job, removes previews, sends the closing
    // usage report (waited for) and destroys the window.
    void ClosePath();

    // Keeps the window in line with a vault file replaced on disk.
    VaultWatch& watch() { return *watch_; }

    AppContext& app() { return app_; }
    CProcessWnd* processWnd() const { return processWnd_; }
    DuiLib::CPaintManagerUI& pm() { return pm_; }
    PreviewFolders& previews() { return previews_; }
    vault::JobThread& addJobThread() { return addJobThread_; }
    vault::JobThread& exportJobThread() { return exportJobThread_; }
    int currentLibrary() const { return currentLibrary_; }
    const std::string& createUnlockFile() const { return createUnlockFile_; }

  protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND hWnd) override;

  private:
    bool OnCreate();
    bool InitControls();
    void OnDropFiles(const std::vector<std::string>& paths);
    void BringToFront();
    // Loads the attached vault after a successful check, records its path
    // and shows the library page; the load-failure message otherwise.
    void LoadAndShowLibrary();
    // The usage-report detail of the vault as it is.
    int ReportDetail() const;
    // Refuses (with a message) an operation that would change the vault
    // while a job runs.
    bool RefuseWhileJob(const char* text);
    void SetTitleLine(const std::string& text);
    void AddItemRow(const vault::PasswordEntry& entry);
    bool AddGroupNode(int library, DuiLib::CTreeNodeUI* parent, int32_t id, const std::string& name);
    void RefreshItemList(int32_t groupId);
    // Adds up to `count` more rows of the search `generation`'s results and
    // queues the rest.
    void ShowSearchRows(uint64_t generation, size_t count);
    // Empties the entry list at once; the rows themselves are destroyed on
    // later turns of the loop (thousands of them take longer than a keystroke).
    void RetireItemRows();
    void DestroyRetiredRows();

    AppContext& app_;
    DuiLib::CPaintManagerUI pm_;
    vault::VaultState previousState_ = vault::VaultState::None;
    CProcessWnd* processWnd_ = nullptr;
    DuiLib::CControlUI* mainBody_ = nullptr;
    DuiLib::CControlUI* createKDXBody_ = nullptr;
    DuiLib::CControlUI* loginKDXBody_ = nullptr;
    std::string createUnlockFile_;
    DuiLib::CControlUI* btnCreateKDXFile_ = nullptr;
    DuiLib::CControlUI* btnModifyPassword_ = nullptr;
    DuiLib::CLabelUI* labelKdxFile_ = nullptr;
    DuiLib::CTreeViewUI* treeItem_ = nullptr;
    DuiLib::CTreeViewUI* treeFile_ = nullptr;
    DuiLib::COptionUI* optItemLib_ = nullptr;
    DuiLib::COptionUI* optFileLib_ = nullptr;
    DuiLib::CTrackListUI* listItems_ = nullptr;
    DuiLib::CTrackListUI* listFiles_ = nullptr;
    DuiLib::CEditUI* editTitle_ = nullptr;
    DuiLib::CEditUI* editUserName_ = nullptr;
    DuiLib::CEditUI* editPassword_ = nullptr;
    DuiLib::CEditUI* editAddress_ = nullptr;
    DuiLib::CEditUI* editNote_ = nullptr;
    DuiLib::CLabelUI* labelStatusBar_ = nullptr;
    DuiLib::COptionUI* optShowPassword_ = nullptr;
    DuiLib::CEditUI* editMovable_ = nullptr;
    DuiLib::CControlUI* layoutListItems_ = nullptr;
    DuiLib::CControlUI* layoutListFiles_ = nullptr;
    vault::GroupRecord itemRoot_;
    vault::GroupRecord fileRoot_;
    int currentLibrary_ = 1;
    int32_t shownFileGroup_ = vault::kFileRootId;
    DuiLib::CTreeNodeUI* itemTreeTail_ = nullptr;
    DuiLib::CTreeNodeUI* fileTreeTail_ = nullptr;
    int32_t shownItemGroup_ = vault::kPasswordRootId;
    DuiLib::CEditUI* editSearch_ = nullptr;
    std::unique_ptr<EntrySearch> search_;
    std::unique_ptr<ClipboardGuard> clipboard_;
    std::unique_ptr<VaultWatch> watch_;
    std::vector<std::unique_ptr<DuiLib::CControlUI>> retiredRows_;
    DuiLib::CDialogBuilder itemRowBuilder_;
    DuiLib::CDialogBuilder fileRowBuilder_;
    vault::JobThread addJobThread_;
    vault::JobThread exportJobThread_;
    PreviewFolders previews_;
    int64_t lockAfterMs_ = 0;
    uint64_t lastInputTick_ = 0;
    bool closing_ = false;
};

}  // namespace ui
