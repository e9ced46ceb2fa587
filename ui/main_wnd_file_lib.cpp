// The file library of the library page: the list of stored files of one
// group, the status line, and the jobs that add, export and preview files.

#include <cstring>

#include "ui/process_wnd.h"
#include "ui/main_wnd.h"
#include "ui/window_support.h"
#include "vault/add_job.h"
#include "vault/export_job.h"
#include "vault/format_size.h"
#include "vault/stored_text.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr char kWaitBeforeAdd[] = "请等待文件操作完成后再添加";
constexpr char kWaitBeforeExport[] = "请等待文件操作完成后再导出";
constexpr char kWaitBeforePreview[] = "请等待文件操作完成后再预览";
constexpr char kSelectToExport[] = "请选择需要导出的文件";

std::string Decoded(const std::string& stored) {
    std::string text;
    vault::DecodeText(stored, &text);
    return text;
}

}  // namespace

void CMainWnd::ShowFileLibrary() {
    currentLibrary_ = 2;
    layoutListItems_->SetVisible(false);
    layoutListFiles_->SetVisible(true);
    optItemLib_->Selected(false);
    optFileLib_->Selected(true);
    treeItem_->SetVisible(false);
    treeFile_->SetVisible(true);
    treeItem_->SelectItem(-1);
    FillFileList(vault::kFileRootId);
    treeFile_->SelectItem(-1);
}

void CMainWnd::FillFileList(int32_t groupId) {
    shownFileGroup_ = groupId;
    listFiles_->RemoveAll();
    for (const vault::FileEntry& file : app_.vault.files()) {
        if (file.status != vault::kFileStored || file.groupId != groupId) continue;
        CControlUI* row = fileRowBuilder_.Create("listfile.xml", this, &pm_);
        if (!row) return;
        UINT_PTR tag = reinterpret_cast<UINT_PTR>(&file);
        row->SetTag(tag);
        std::string name = Decoded(file.name);
        if (CControlUI* c = pm_.FindSubControlByName(row, "file_name")) {
            c->SetText(name);
            c->SetToolTip(name);
            c->SetTag(tag);
        }
        if (CControlUI* c = pm_.FindSubControlByName(row, "file_modifytime")) {
            c->SetText(std::string(file.modified.data(), strnlen(file.modified.data(), 16)));
            c->SetTag(tag);
        }
        if (CControlUI* c = pm_.FindSubControlByName(row, "file_size")) {
            c->SetText(vault::FormatSize(file.size));
            c->SetTag(tag);
        }
        if (CControlUI* c = pm_.FindSubControlByName(row, "file_btnMore"))
            c->SetTag(reinterpret_cast<UINT_PTR>(row));
        row->SetFixedHeight(32);
        listFiles_->Add(row);
    }
}

void CMainWnd::UpdateStatusBar() {
    int entries = static_cast<int>(app_.vault.entries().size());
    int files = 0;
    int64_t bytes = 0;
    for (const vault::FileEntry& f : app_.vault.files()) {
        if (f.status != vault::kFileStored) continue;
        ++files;
        bytes += f.size;
    }
    std::string text = "共 " + std::to_string(entries) + " 条目, ";
    text += files > 0 ? std::to_string(files) + " 个文件 (" + vault::FormatSize(bytes) + ")"
                      : std::string("0 个文件");
    labelStatusBar_->SetText(text);
}

void CMainWnd::ReleaseLibraryViews() {
    listFiles_->RemoveAll();
    listItems_->RemoveAll();
    treeItem_->RemoveAll();
    treeFile_->RemoveAll();
}

void CMainWnd::OnFileLibraryClick(const std::string& name, TNotifyUI&) {
    if (name == "optFileLib") {
        ShowFileLibrary();
    } else if (name == "btnAddFile") {
        AddFilesByDialog();
    } else if (name == "btnExportFile") {
        ExportFiles();
    }
}

void CMainWnd::AddDroppedFiles(const std::vector<std::string>& paths) {
    if (RefuseWhileJob(kWaitBeforeAdd)) return;
    StartAddFiles(paths);
}

void CMainWnd::AddFilesByDialog() {
    if (RefuseWhileJob(kWaitBeforeAdd)) return;
    FileDialogRequest request;
    request.owner = this;
    request.title = "选择需要加密的文件";
    request.filters = {{"所有文件(*.*)", "*.*"}};
    request.multiple = true;
    std::vector<std::string> paths = OpenFilesDialog(request);
    if (!paths.empty()) StartAddFiles(std::move(paths));
}

void CMainWnd::StartAddFiles(std::vector<std::string> paths) {
    WindowPrompt prompt(this);
    vault::StartAddFilesJob(app_.vault, app_.progress, processWnd_, prompt, addJobThread_,
                            shownFileGroup_, std::move(paths));
    app_.deleteSources = app_.progress.deleteSources;
}

void CMainWnd::ExportFiles() {
    if (RefuseWhileJob(kWaitBeforeExport)) return;
    std::vector<vault::FileEntry> entries;
    for (int i = listFiles_->GetNextSelItem(-1); i >= 0; i = listFiles_->GetNextSelItem(i)) {
        CControlUI* row = listFiles_->GetItemAt(i);
        if (row && row->GetTag()) entries.push_back(*reinterpret_cast<vault::FileEntry*>(row->GetTag()));
    }
    if (entries.empty()) {
        ShowMessage(this, kSelectToExport, MB_OK | MB_ICONINFORMATION);
        return;
    }
    FileDialogRequest request;
    request.owner = this;
    request.title = "请选择导出文件夹";
    std::string folder = FolderDialog(request);
    if (folder.empty()) return;
    StartExport(folder, std::move(entries), false);
}

void CMainWnd::StartExport(const std::string& folder, std::vector<vault::FileEntry> entries,
                           bool preview) {
    if (preview) {
        if (entries.empty()) return;
        if (!vault::StartPreviewJob(app_.vault, app_.progress, processWnd_, exportJobThread_,
                                    entries.front(), app_.previewPrefix)
                 .ok())
            return;
        previews_.Add(app_.progress.exportFolder);
        return;
    }
    vault::StartExportJob(app_.vault, app_.progress, processWnd_, exportJobThread_, folder,
                          std::move(entries), false);
}

bool CMainWnd::PreviewFile() {
    if (RefuseWhileJob(kWaitBeforePreview)) return false;
    int current = listFiles_->GetCurSel();
    CControlUI* row = current >= 0 ? listFiles_->GetItemAt(current) : nullptr;
    if (!row || !row->GetTag()) return true;
    StartExport(std::string(), {*reinterpret_cast<vault::FileEntry*>(row->GetTag())}, true);
    return true;
}

}  // namespace ui
