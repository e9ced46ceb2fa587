// The unlock page, opening another vault, and the switch to the library page.

#include <strings.h>

#include "online/usage_report.h"
#include "ui/main_wnd.h"
#include "ui/modify_pwd_wnd.h"
#include "ui/texts.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr char kWrongPassword[] = "输入的密码不正确，请重新输入";
constexpr char kWrongUnlockFile[] = "选择的解锁文件不正确，请重新选择";
constexpr char kAlreadyOpen[] = "你选择的文件已经打开\r\n\r\n请重新选择保险箱文件";
constexpr char kWaitForJob[] = "请等待文件操作完成后再修改密码";
constexpr char kWaitBeforeOpen[] = "请等待文件操作完成后再打开保险箱";

// The title line "- <path>*", at most 255 bytes: a longer path keeps its
// end (where the file name is), cut at a character boundary.
std::string TitleFor(const std::string& path) {
    // kRoom is the 249 bytes left for the path: 255 minus 2 for "- ", 3 for the ellipsis (three
    // bytes in UTF-8) and 1 for "*", so a cut title is exactly 2 + 3 + 249 + 1 = 255 bytes.
    constexpr size_t kRoom = 255 - 3 - 3;  // "- ", "*", and "…"
    // A path of up to 252 bytes fits whole: 252 + 3 = 255.
    if (path.size() + 3 <= 255) return "- " + path + "*";
    size_t start = path.size() - kRoom;
    while (start < path.size() && (static_cast<unsigned char>(path[start]) & 0xC0) == 0x80) ++start;
    return "- …" + path.substr(start) + "*";
}

}  // namespace

void CMainWnd::ShowUnlockPage() {
    SetTitleLine(TitleFor(app_.vault.path()));
    btnModifyPassword_->SetVisible(false);
    btnCreateKDXFile_->SetEnabled(true);
    createKDXBody_->SetVisible(false);
    mainBody_->SetVisible(false);
    loginKDXBody_->SetVisible(true);
    // The password field is emptied and focused on every showing, so text typed for an earlier
    // vault never carries over.
    CControlUI* edit = pm_.FindControl("editPasswordLogin");
    edit->SetText("");
    edit->SetFocus();
    CControlUI* byFile = pm_.FindControl("btnSelectFileLogin");
    // Unlocking by file is offered only when the vault has an unlock file, and the tooltip tells
    // which case applies.
    bool hasFile = app_.vault.HasUnlockFile();
    byFile->SetEnabled(hasFile);
    byFile->SetToolTip(hasFile ? "创建保险箱选择的解锁文件(如照片、歌曲或视频文件)"
                               : "没有选择解锁文件,可以在修改密码中添加");
}

// With refresh false only the panes switch. With true the page is also retitled, the group trees
// and entries are refilled, the status bar is updated and a usage report starts.
void CMainWnd::ShowLibraryPage(bool refresh) {
    btnModifyPassword_->SetVisible(true);
    btnCreateKDXFile_->SetEnabled(true);
    loginKDXBody_->SetVisible(false);
    createKDXBody_->SetVisible(false);
    mainBody_->SetVisible(true);
    if (!refresh) return;
    SetTitleLine(TitleFor(app_.vault.path()));
    FillGroupTrees();
    ShowFileLibrary();
    UpdateStatusBar();
    std::thread report =
        online::StartUsageReport(app_.online, online::kReportUsage, ReportDetail());
    // Detached so the UI never waits on the report; a joinable std::thread destroyed here would
    // call std::terminate.
    if (report.joinable()) report.detach();
}

void CMainWnd::LoadAndShowLibrary() {
    // On a failed load the unlock page stays and the settings are left untouched.
    if (!app_.vault.Load()) {
        ShowMessage(this, texts::kLoadFailed, MB_OK | MB_ICONERROR);
        return;
    }
    // The path is remembered in the settings only after a successful load.
    if (app_.settings) app_.settings->WriteString("config", "kdxfile", app_.vault.path());
    NoteInput();
    ShowLibraryPage(true);
}

void CMainWnd::UnlockWithPassword() {
    // Acts only on a locked vault, so a repeated Enter after unlocking does nothing.
    if (app_.vault.state() != vault::VaultState::Locked) return;
    CControlUI* edit = pm_.FindControl("editPasswordLogin");
    if (!app_.vault.VerifyPassword(edit->GetText())) {
        ShowMessage(this, kWrongPassword, MB_OK | MB_ICONERROR);
        edit->SetFocus();
        return;
    }
    LoadAndShowLibrary();
}

void CMainWnd::UnlockWithFile() {
    // An empty result (nothing chosen) leaves the page as it is.
    std::string chosen = ChooseAnyFile(this, texts::kChooseUnlockFile);
    if (!chosen.empty()) UnlockWithPath(chosen);
}

void CMainWnd::UnlockWithPath(const std::string& path) {
    if (app_.vault.state() != vault::VaultState::Locked) return;
    if (!app_.vault.VerifyUnlockFile(path)) {
        ShowMessage(this, kWrongUnlockFile, MB_OK | MB_ICONERROR);
        return;
    }
    LoadAndShowLibrary();
}

void CMainWnd::OpenOtherVault() {
    if (RefuseWhileJob(kWaitBeforeOpen)) return;
    FileDialogRequest request;
    request.owner = this;
    request.title = "选择保险箱文件";
    request.proposedName = "*.kdx";
    request.filters = {{"保险箱文件(*.kdx)", "*.kdx"}};
    std::vector<std::string> chosen = OpenFilesDialog(request);
    // A cancelled dialog yields no path or an empty one.
    if (chosen.empty() || chosen.front().empty()) return;
    const std::string path = chosen.front();
    const std::string current = app_.vault.path();
    // Compared without regard to case, so the same path in other letter case still counts as the
    // open vault; with no vault held nothing matches.
    if (!current.empty() && strcasecmp(path.c_str(), current.c_str()) == 0) {
        ShowMessage(this, kAlreadyOpen, MB_OK | MB_ICONERROR);
        return;
    }
    // Probed before anything is released, so a file that is not a vault leaves the current one
    // open.
    if (!vault::Vault::ProbeFile(path)) {
        ShowMessage(this, texts::kNotAVault, MB_OK | MB_ICONERROR);
        return;
    }
    // Previews and library views are dropped before Attach swaps the vault they show.
    previews_.RemoveAll();
    ReleaseLibraryViews();
    if (app_.vault.Attach(path)) {
        ShowUnlockPage();
        return;
    }
    // Another program holds it (or it changed since the check): say so and
    // go back to the vault held before, locked.
    bool busy = app_.vault.last_error().code() == platform::Status::Code::kBusy;
    ShowMessage(this, busy ? texts::kVaultInUse : texts::kNotAVault, MB_OK | MB_ICONERROR);
    // Falls back to the create page when no vault was held or it cannot be attached again.
    if (!current.empty() && app_.vault.Attach(current)) {
        ShowUnlockPage();
    } else {
        ShowCreatePage();
    }
}

void CMainWnd::ChangePassword() {
    // The dialog is not opened while a file job runs.
    if (JobRunning()) {
        ShowMessage(this, kWaitForJob, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (app_.modifyPwdWnd) app_.modifyPwdWnd->ShowChangePassword();
}

}  // namespace ui
