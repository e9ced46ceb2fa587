#pragma once

// FileLibrary: the file half of the library page. The list of the stored
// files of one group, and the jobs that add, export and preview files
// (started through the program's one job runner, shown by the progress
// window). Every row shows one vault::FileEntry; Fill() is the one place
// rows are made. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/markup.h"
#include "ui/app_context.h"
#include "ui/control_binder.h"
#include "ui/library_models.h"
#include "ui/track_list.h"

namespace ui {

class CMainWnd;

class FileLibrary {
  public:
    FileLibrary(CMainWnd& frame, AppContext& app) : frame_(frame), app_(app) {}

    // Binds the library's controls and registers its handlers and menu commands.
    void Bind(ControlBinder& binder);

    // Shows the library with the root group's files.
    void Show();
    // Shows or hides the library's half of the page.
    void SetVisible(bool visible);
    // Shows the stored files of `groupId`.
    void Fill(int32_t groupId);

    // Files dropped on the open vault: folders are named and left out.
    void AddDroppedFiles(const std::vector<std::string>& paths);
    void AddFilesByDialog();
    // Starts the add job into the group chosen in the file tree.
    void StartAddFiles(std::vector<std::string> paths);
    void ExportFiles();
    // Previews the current row's file; false when a job runs (refused).
    bool PreviewFile();
    void DeleteFiles();
    // Rewrites the vault without the space of removed files (menu "整理保险箱").
    void CompactVault();
    void SortList(DuiLib::CControlUI* header);

    // A press at (x, y) of the window: outside the rows it ends the selection.
    void OnAreaPress(int x, int y);
    // Empties the list (before the vault's records go).
    void Release();

    // The group whose files the list shows.
    int32_t shownGroup() const { return shownGroup_; }
    DuiLib::CTrackListUI* list() const { return list_; }

  private:
    void StartExport(const std::string& folder, std::vector<vault::FileEntry> entries, bool preview,
                     std::vector<uint8_t> keep = {});
    // Asks, for each entry whose name the folder already holds, whether to
    // replace that file, keep both or skip the entry (with "apply to all").
    // Leaves the entries to export and marks those that must not replace
    // anything; false when the user cancels the export.
    bool DecideClashes(const std::string& folder, std::vector<vault::FileEntry>* entries,
                       std::vector<uint8_t>* keep);
    void ShowRowMenu(DuiLib::TNotifyUI& msg);

    CMainWnd& frame_;
    AppContext& app_;
    DuiLib::CTrackListUI* list_ = nullptr;
    DuiLib::CControlUI* layout_ = nullptr;
    int32_t shownGroup_ = vault::kFileRootId;
    FileListModel rows_;
    DuiLib::CDialogBuilder rowBuilder_;
};

}  // namespace ui
