/*
 * Connects the file library's list, buttons, header clicks and row menus to the files stored in
 * the vault. Fill lists one group's stored files through rows_, and the list handlers and
 * PreviewFile read records back from it by row. Adding, exporting, previewing and compacting hand
 * the work to background jobs that share the app's progress state and the frame's process window.
 * Every entry point first asks the frame to refuse while a job runs. Deleting saves directly, then
 * either lets the vault watch rebuild the views or refills the group itself.
 */
#include "ui/file_library.h"

#include <cstring>
#include <filesystem>

#include "ui/group_trees.h"
#include "ui/library_texts.h"
#include "ui/list_selection.h"
#include "ui/main_wnd.h"
#include "ui/vault_watch.h"
#include "ui/process_wnd.h"
#include "ui/list_sort.h"
#include "ui/window_support.h"
#include "vault/add_job.h"
#include "vault/rekey_job.h"
#include "vault/export_job.h"
#include "vault/reason.h"
#include "vault/stored_text.h"

namespace ui {

using namespace DuiLib;


// Looks up the list and its layout by name and routes toolbar clicks, context menus, header clicks
// and library-menu items to this class's handlers.
void FileLibrary::Bind(ControlBinder& binder) {
    list_ = binder.Bind<CTrackListUI>("listFiles");
    layout_ = binder.Bind<CControlUI>("layoutListFiles");
    // The layout has two add buttons of this name (toolbar and drop area).
    binder.OnClick("btnAddFile", [this] { AddFilesByDialog(); });
    binder.OnClick("btnExportFile", [this] { ExportFiles(); });
    binder.OnClick("btnDeleteFile", [this] { DeleteFiles(); });
    binder.On("menu", "listFiles", [this](TNotifyUI& msg) { ShowRowMenu(msg); });
    // Each of the four header cells sorts the list by its column through SortList.
    for (const char* header : {"header_file_name", "header_file_modifytime", "header_file_size",
                               "header_file_oper"})
        binder.On("headerclick", header, [this](TNotifyUI& msg) { SortList(msg.pSender); });
    // The row's more button opens the same menu as a right-click on the row.
    binder.OnRowCell("click", "file_btnMore", [this](TNotifyUI& msg) { ShowRowMenu(msg); });

    binder.OnMenu(Library::kFiles, "menuPreviewFile", [this] { PreviewFile(); });
    binder.OnMenu(Library::kFiles, "menuAdd", [this] { AddFilesByDialog(); });
    binder.OnMenu(Library::kFiles, "menuDelete", [this] { DeleteFiles(); });
    binder.OnMenu(Library::kFiles, "menuExport", [this] { ExportFiles(); });
    binder.OnMenu(Library::kFiles, "menuCompact", [this] { CompactVault(); });
    // The layout starts hidden; the null check allows for markup that lacks it.
    if (layout_) layout_->SetVisible(false);
}

// Lists the root group's files; selecting -1 leaves no group chosen in the file tree.
void FileLibrary::Show() {
    frame_.groups().ShowPanes(Library::kFiles);
    Fill(vault::kFileRootId);
    frame_.groups().TreeOf(Library::kFiles)->SelectItem(-1);
}

void FileLibrary::SetVisible(bool visible) { layout_->SetVisible(visible); }

// Records the shown group and rebuilds the rows in vault order, which is why the old sort marks
// are cleared. Only files whose status is kFileStored and that belong to this group are listed.
void FileLibrary::Fill(int32_t groupId) {
    shownGroup_ = groupId;
    rows_.rows().clear();
    ClearSortMarks(list_);
    for (const vault::FileEntry& file : app_.vault.files()) {
        if (file.status == vault::kFileStored && file.groupId == groupId) rows_.rows().push_back(&file);
    }
    // Each row's controls are created from the listfile.xml template.
    rows_.ShowIn(list_, [this] { return rowBuilder_.Create("listfile.xml", &frame_, &frame_.pm()); });
}

void FileLibrary::AddDroppedFiles(const std::vector<std::string>& paths) {
    if (frame_.RefuseWhileJob(texts::kWaitBeforeAdd)) return;
    // Folders are not stored: they are named and left out, and the files
    // dropped with them go on.
    std::vector<std::string> files;
    std::string folders;
    // A path whose Stat fails is treated as a file and passed to the job. For example, dropping
    // one folder and two files shows one message naming the folder, then starts one job for the
    // two files.
    for (const std::string& path : paths) {
        platform::FileInfo info;
        if (platform::FileSystem::Default()->Stat(path, &info).ok() && info.is_directory) {
            folders += "\r\n" + path;
        } else {
            files.push_back(path);
        }
    }
    if (!folders.empty())
        ShowMessage(&frame_, texts::kFoldersNotAdded + folders, MB_OK | MB_ICONINFORMATION);
    if (!files.empty()) StartAddFiles(std::move(files));
}

void FileLibrary::AddFilesByDialog() {
    if (frame_.RefuseWhileJob(texts::kWaitBeforeAdd)) return;
    FileDialogRequest request;
    request.owner = &frame_;
    request.title = "选择需要加密的文件";
    request.filters = {{"所有文件(*.*)", "*.*"}};
    request.multiple = true;
    // A cancelled dialog returns no paths, so nothing starts.
    std::vector<std::string> paths = OpenFilesDialog(request);
    if (!paths.empty()) StartAddFiles(std::move(paths));
}

void FileLibrary::StartAddFiles(std::vector<std::string> paths) {
    // The group chosen in the file tree, whichever library is shown.
    const int32_t group = frame_.groups().SelectedGroupId(Library::kFiles);
    // The job gets the vault, the shared progress state, the process window and a prompt owned by
    // this frame.
    WindowPrompt prompt(&frame_);
    if (!vault::StartAddFilesJob(app_.vault, app_.progress, frame_.processWnd(), prompt,
                                 app_.jobs.ForNewJob(), group, std::move(paths)))
        return;
}

void FileLibrary::ExportFiles() {
    if (frame_.RefuseWhileJob(texts::kWaitBeforeExport)) return;
    std::vector<vault::FileEntry> entries;
    // The selected records are copied by value, so the job keeps its own entries.
    for (const vault::FileEntry* f : SelectedRecords<vault::FileEntry>(list_)) entries.push_back(*f);
    if (entries.empty()) {
        ShowMessage(&frame_, texts::kSelectFilesToExport, MB_OK | MB_ICONINFORMATION);
        return;
    }
    FileDialogRequest request;
    request.owner = &frame_;
    request.title = "请选择导出文件夹";
    // An empty folder means the dialog was cancelled.
    std::string folder = FolderDialog(request);
    if (folder.empty()) return;
    std::vector<uint8_t> keep;
    // Nothing starts when the clash questions are cancelled or every clash is skipped.
    if (!DecideClashes(folder, &entries, &keep) || entries.empty()) return;
    StartExport(folder, std::move(entries), false, std::move(keep));
}

// Works in two passes. The first pass counts the clashes, so "apply to all" is offered only when
// more clashes follow. The second pass asks about each clash and rebuilds *entries in order, with
// *keep in parallel: 0 for replace, 1 for keep both. Example: three files, where the first two
// clash. The first question shows the checkbox because one clash remains; answering Skip with it
// checked skips the second file too, and the third is kept with flag 1.
bool FileLibrary::DecideClashes(const std::string& folder, std::vector<vault::FileEntry>* entries,
                                std::vector<uint8_t>* keep) {
    enum { kReplace, kKeepBoth, kSkip, kCancel };
    std::vector<vault::FileEntry> chosen;
    keep->clear();
    int forAll = -1;  // the answer "apply to all" gave
    size_t clashesLeft = 0;
    std::vector<bool> clashes;
    for (const vault::FileEntry& e : *entries) {
        std::error_code ec;
        const std::filesystem::path dest = std::filesystem::path(folder) / Decoded(e.name);
        // symlink_status makes a dangling link count as a clash. When the status cannot be read,
        // ec is set and the path counts as free.
        bool clash = std::filesystem::exists(std::filesystem::symlink_status(dest, ec));
        clashes.push_back(clash);
        if (clash) ++clashesLeft;
    }
    for (size_t i = 0; i < entries->size(); ++i) {
        const vault::FileEntry& e = (*entries)[i];
        // Without a clash the entry still never replaces: a file that
        // appears before it is written is kept beside it.
        int answer = kKeepBoth;
        if (clashes[i]) {
            --clashesLeft;
            answer = forAll;
            if (answer < 0) {
                ChoiceRequest ask;
                ask.owner = &frame_;
                ask.text = FormatText(texts::kExportClash, Decoded(e.name).c_str());
                ask.buttons = {texts::kExportReplace, texts::kExportKeepBoth, texts::kExportSkip,
                               texts::kExportCancel};
                ask.defaultButton = kKeepBoth;
                ask.escapeButton = kCancel;
                if (clashesLeft > 0) ask.checkLabel = texts::kExportApplyToAll;
                ChoiceAnswer reply = ShowChoice(ask);
                // Closing the dialog gives a negative button, which counts as Cancel.
                answer = reply.button < 0 ? kCancel : reply.button;
                if (reply.checked && answer != kCancel) forAll = answer;
            }
        }
        // Cancel drops the whole export, including the entries already chosen.
        if (answer == kCancel) return false;
        if (answer == kSkip) continue;
        chosen.push_back(e);
        keep->push_back(answer == kReplace ? 0 : 1);
    }
    *entries = std::move(chosen);
    return true;
}

// A preview exports only the first entry, through the preview job and the preview prefix. It then
// registers the folder the job put in app_.progress with the frame's previews. Otherwise the
// export job writes all the entries into the folder, following the keep flags.
void FileLibrary::StartExport(const std::string& folder, std::vector<vault::FileEntry> entries,
                              bool preview, std::vector<uint8_t> keep) {
    if (preview) {
        if (entries.empty()) return;
        if (!vault::StartPreviewJob(app_.vault, app_.progress, frame_.processWnd(), app_.jobs.ForNewJob(),
                                    entries.front(), app_.previewPrefix)
                 .ok())
            return;
        frame_.previews().Add(app_.progress.exportFolder);
        return;
    }
    vault::StartExportJob(app_.vault, app_.progress, frame_.processWnd(), app_.jobs.ForNewJob(), folder,
                          std::move(entries), false, std::move(keep));
}

// Returns false only when a running job refuses the preview. With no current row it does nothing
// and returns true.
bool FileLibrary::PreviewFile() {
    if (frame_.RefuseWhileJob(texts::kWaitBeforePreview)) return false;
    const vault::FileEntry* file = rows_.At(list_->GetCurSel());
    if (!file) return true;
    StartExport(std::string(), {*file}, true);
    return true;
}

void FileLibrary::DeleteFiles() {
    // The selection is checked before the job refusal, so an empty selection gets its own message
    // first.
    std::vector<const vault::FileEntry*> files = SelectedRecords<vault::FileEntry>(list_);
    if (files.empty()) {
        ShowMessage(&frame_, texts::kSelectFilesToDelete, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A job works on the same file list and section.
    if (frame_.RefuseWhileJob(texts::kWaitBeforeDelete)) return;
    std::vector<std::string> names;
    for (const vault::FileEntry* f : files) names.push_back(Decoded(f->name));
    std::string question = DeleteQuestion(texts::kConfirmDeleteFile, texts::kConfirmDeleteFiles, names);
    if (ShowMessage(&frame_, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // Every listed row comes from the shown group, so the last file's group is the one to refill.
    const int32_t group = files.back()->groupId;
    // All of them with one save of the file section, or none.
    const bool removed = app_.vault.RemoveFiles(files);
    // When the vault file was replaced and reread, the watch has already rebuilt the views.
    if (frame_.watch().AfterChange()) return;
    if (!removed) {
        ShowMessage(&frame_, texts::kSaveFailed + vault::WindowText(app_.vault.last_error()),
                    MB_OK | MB_ICONINFORMATION);
    }
    // What the vault now holds.
    Fill(group);
    frame_.UpdateStatusBar();
}

void FileLibrary::CompactVault() {
    if (frame_.RefuseWhileJob(texts::kWaitBeforeCompact)) return;
    WindowPrompt prompt(&frame_);
    platform::Status why;
    // Each way the start can end has its own message, or none.
    switch (vault::StartCompactJob(app_.vault, app_.progress, frame_.processWnd(), prompt,
                                   app_.jobs.ForNewJob(), &why)) {
        case vault::CompactStart::kNothingToGain:
            ShowMessage(&frame_, texts::kNothingToCompact, MB_OK | MB_ICONINFORMATION);
            break;
        case vault::CompactStart::kRefused:
            ShowMessage(&frame_, texts::kCompactRefused + vault::WindowText(why),
                        MB_OK | MB_ICONINFORMATION);
            break;
        case vault::CompactStart::kStarted:  // the progress window reports the end
        case vault::CompactStart::kNoRoom:   // the starter said so
            break;
    }
}

void FileLibrary::ShowRowMenu(TNotifyUI& msg) {
    // Selects the row under the notification first; when the press is not on a row, no menu is
    // shown.
    if (SelectMenuRow(list_, msg) >= 0) ShowListMenu(frame_, msg, "menu_file.xml");
}

bool FileLibrary::OnDoubleClick(CControlUI* focus) {
    // Only a double-click on the name column starts a preview.
    return CellColumn(list_, focus) == kFileNameColumn && !PreviewFile();
}

void FileLibrary::OnAreaPress(int x, int y) {
    // A press inside the list but outside the band of rows clears the selection.
    if (list_->IsVisible() && !InsideRect(RowBand(list_), x, y) && InsideRect(list_->GetPos(), x, y))
        list_->UnSelectAllItems();
}

void FileLibrary::SortList(CControlUI* header) { SortByHeader(header, list_); }

// Removes the row controls and drops the record pointers, so no row refers to vault records
// afterwards.
void FileLibrary::Release() {
    list_->RemoveAll();
    rows_.rows().clear();
}

}  // namespace ui
