// The file library of the library page: the list of stored files of one
// group, the status line, and the jobs that add, export and preview files.

#include <cstring>

#include "ui/clipboard_guard.h"
#include "ui/entry_search.h"
#include "ui/library_texts.h"
#include "ui/list_selection.h"
#include "ui/main_wnd.h"
#include "ui/vault_watch.h"
#include "ui/process_wnd.h"
#include "ui/window_support.h"
#include "vault/add_job.h"
#include "vault/export_job.h"
#include "vault/format_size.h"
#include "vault/stored_text.h"

namespace ui {

using namespace DuiLib;

namespace {

// Decodes a stored text into a fresh string and returns it by value; any result DecodeText itself
// reports is not looked at.
std::string Decoded(const std::string& stored) {
    std::string text;
    vault::DecodeText(stored, &text);
    return text;
}

// Rows and their name, time and size cells carry the address of their FileEntry as tag. A null
// control gives null, so an empty selection can be passed straight in.
const vault::FileEntry* FileOf(CControlUI* control) {
    return control ? reinterpret_cast<const vault::FileEntry*>(control->GetTag()) : nullptr;
}

}  // namespace

// Shows the file panes, lists the root group's files and clears the tree selection, since the root
// has no tree node and the library switch stands for it.
void CMainWnd::ShowFileLibrary() {
    ShowLibraryPanes(2);
    FillFileList(vault::kFileRootId);
    treeFile_->SelectItem(-1);
}

// Rebuilds the list from scratch. Only files with status kFileStored in exactly this group get a
// row, in the order of the vault's list. If the row builder fails, the fill stops and keeps the
// rows made so far. shownFileGroup_ is set first, so it names the group even when the list ends up
// empty.
void CMainWnd::FillFileList(int32_t groupId) {
    shownFileGroup_ = groupId;
    listFiles_->RemoveAll();
    for (const vault::FileEntry& file : app_.vault.files()) {
        if (file.status != vault::kFileStored || file.groupId != groupId) continue;
        CControlUI* row = fileRowBuilder_.Create("listfile.xml", this, &pm_);
        if (!row) return;
        // The tag points into the vault's own file list, so the rows must be rebuilt after the
        // vault changes. DeleteFiles does this by calling FillFileList again.
        UINT_PTR tag = reinterpret_cast<UINT_PTR>(&file);
        row->SetTag(tag);
        std::string name = Decoded(file.name);
        if (CControlUI* c = RowCell(row, 0, "file_name")) {
            c->SetText(name);
            c->SetToolTip(name);
            c->SetTag(tag);
        }
        if (CControlUI* c = RowCell(row, 1, "file_modifytime")) {
            // Date, hour and minute; sorting still uses the seconds.
            c->SetText(std::string(file.modified.data(), strnlen(file.modified.data(), 16)));
            c->SetTag(tag);
        }
        if (CControlUI* c = RowCell(row, 2, "file_size")) {
            c->SetText(vault::FormatSize(file.size));
            c->SetTag(tag);
        }
        if (CControlUI* c = RowCell(row, 3, "file_btnMore"))
            c->SetTag(reinterpret_cast<UINT_PTR>(row));
        row->SetFixedHeight(32);
        listFiles_->Add(row);
    }
}

// The entry count takes every password entry, while files and bytes count only stored files. Three
// stored files of 10, 20 and 30 bytes give 3 files and a size of 60 bytes. With none, the shorter
// text with the entry count alone is shown.
void CMainWnd::UpdateStatusBar() {
    int entries = static_cast<int>(app_.vault.entries().size());
    int files = 0;
    int64_t bytes = 0;
    for (const vault::FileEntry& f : app_.vault.files()) {
        if (f.status != vault::kFileStored) continue;
        ++files;
        bytes += f.size;
    }
    labelStatusBar_->SetText(
        files > 0 ? FormatText(texts::kStatusWithFiles, entries, files, vault::FormatSize(bytes).c_str())
                  : FormatText(texts::kStatusNoFiles, entries));
}

// Drops everything the library page shows: the clipboard secret, the search's prepared and typed
// texts, the editor fields and all list and tree rows. A zero tag on the title edit leaves the
// editor bound to no entry.
void CMainWnd::ReleaseLibraryViews() {
    ClearClipboardSecret();
    if (search_) search_->Invalidate();
    if (editSearch_) editSearch_->SetText(std::string());
    editTitle_->SetTag(0);
    for (CEditUI* edit : {editTitle_, editUserName_, editPassword_, editAddress_, editNote_, editMovable_})
        edit->SetText(std::string());
    listFiles_->RemoveAll();
    listItems_->RemoveAll();
    treeItem_->RemoveAll();
    treeFile_->RemoveAll();
    // The tails were rows of the cleared trees, so their pointers are reset. AddGroupNode and
    // RemoveGroupNode test them for null.
    itemTreeTail_ = fileTreeTail_ = nullptr;
}

// Dispatches the file library's buttons by control name; names not listed here are ignored.
void CMainWnd::OnFileLibraryClick(const std::string& name, TNotifyUI& msg) {
    if (name == "optFileLib") {
        ShowFileLibrary();
    } else if (name == "btnAddFile") {
        AddFilesByDialog();
    } else if (name == "btnExportFile") {
        ExportFiles();
    } else if (name == "btnDeleteFile") {
        DeleteFiles();
    } else if (name == "file_btnMore") {
        ShowRowMenu(msg);
    }
}

// Sorts dropped paths into folders and files. A path whose Stat fails goes with the files and is
// left to the add job.
void CMainWnd::AddDroppedFiles(const std::vector<std::string>& paths) {
    if (RefuseWhileJob(texts::kWaitBeforeAdd)) return;
    // Folders are not stored: they are named and left out, and the files
    // dropped with them go on.
    std::vector<std::string> files;
    std::string folders;
    for (const std::string& path : paths) {
        platform::FileInfo info;
        if (platform::FileSystem::Default()->Stat(path, &info).ok() && info.is_directory) {
            // Each folder goes on its own line after the message text; two folders give the text
            // followed by two CRLF-separated paths.
            folders += "\r\n" + path;
        } else {
            files.push_back(path);
        }
    }
    if (!folders.empty())
        ShowMessage(this, texts::kFoldersNotAdded + folders, MB_OK | MB_ICONINFORMATION);
    if (!files.empty()) StartAddFiles(std::move(files));
}

// Refused while a job runs. A cancelled dialog returns no paths, and then nothing starts.
void CMainWnd::AddFilesByDialog() {
    if (RefuseWhileJob(texts::kWaitBeforeAdd)) return;
    FileDialogRequest request;
    request.owner = this;
    request.title = "选择需要加密的文件";
    request.filters = {{"所有文件(*.*)", "*.*"}};
    request.multiple = true;
    std::vector<std::string> paths = OpenFilesDialog(request);
    if (!paths.empty()) StartAddFiles(std::move(paths));
}

void CMainWnd::StartAddFiles(std::vector<std::string> paths) {
    // The group chosen in the file tree, whichever library is shown.
    const int32_t group = SelectedGroupId(2);
    WindowPrompt prompt(this);
    vault::StartAddFilesJob(app_.vault, app_.progress, processWnd_, prompt, addJobThread_, group,
                            std::move(paths));
    // Copies the deleteSources flag from the progress state into the app once the job has been
    // started.
    app_.deleteSources = app_.progress.deleteSources;
}

void CMainWnd::ExportFiles() {
    if (RefuseWhileJob(texts::kWaitBeforeExport)) return;
    std::vector<vault::FileEntry> entries;
    // Entries are copied by value, so the export job holds its own FileEntry records rather than
    // pointers into the vault's list.
    for (const vault::FileEntry* f : SelectedRecords<vault::FileEntry>(listFiles_)) entries.push_back(*f);
    if (entries.empty()) {
        ShowMessage(this, texts::kSelectFilesToExport, MB_OK | MB_ICONINFORMATION);
        return;
    }
    FileDialogRequest request;
    request.owner = this;
    request.title = "请选择导出文件夹";
    std::string folder = FolderDialog(request);
    // A cancelled folder dialog gives an empty path and ends the export before any job starts.
    if (folder.empty()) return;
    StartExport(folder, std::move(entries), false);
}

// For a preview only the first entry is used and folder is ignored; app_.previewPrefix is passed
// to the preview job instead.
void CMainWnd::StartExport(const std::string& folder, std::vector<vault::FileEntry> entries,
                           bool preview) {
    if (preview) {
        if (entries.empty()) return;
        if (!vault::StartPreviewJob(app_.vault, app_.progress, processWnd_, exportJobThread_,
                                    entries.front(), app_.previewPrefix)
                 .ok())
            return;
        // Only a preview that started is recorded; the folder the job left in the progress state
        // goes to previews_.
        previews_.Add(app_.progress.exportFolder);
        return;
    }
    vault::StartExportJob(app_.vault, app_.progress, processWnd_, exportJobThread_, folder,
                          std::move(entries), false);
}

// Returns false only when a running job refuses the preview. When FileOf finds no entry for the
// current selection, nothing happens and it still returns true.
bool CMainWnd::PreviewFile() {
    if (RefuseWhileJob(texts::kWaitBeforePreview)) return false;
    const vault::FileEntry* file = FileOf(listFiles_->GetItemAt(listFiles_->GetCurSel()));
    if (!file) return true;
    StartExport(std::string(), {*file}, true);
    return true;
}

void CMainWnd::DeleteFiles() {
    std::vector<const vault::FileEntry*> files = SelectedRecords<vault::FileEntry>(listFiles_);
    if (files.empty()) {
        ShowMessage(this, texts::kSelectFilesToDelete, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A job works on the same file list and section.
    if (RefuseWhileJob(texts::kWaitBeforeDelete)) return;
    std::string question = FormatText(texts::kConfirmDeleteFiles, static_cast<int>(files.size()));
    if (ShowMessage(this, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // Read before RemoveFiles, since that call removes the records these pointers refer to.
    const int32_t group = files.back()->groupId;
    // All of them with one save of the file section, or none.
    const bool removed = app_.vault.RemoveFiles(files);
    // When AfterChange reports true, this method stops here with no message, refill or status
    // update.
    if (watch_->AfterChange()) return;
    // A failed save is reported, and the list and status line are still rebuilt below from the
    // vault's current lists.
    if (!removed) {
        ShowMessage(this, texts::kSaveFailed + app_.vault.last_error().message(),
                    MB_OK | MB_ICONINFORMATION);
    }
    // What the vault now holds.
    FillFileList(group);
    UpdateStatusBar();
}

}  // namespace ui
