/*
 * Runs the unlock page. Bind wires the password field and the buttons, and Show resets the page
 * for the attached vault. Both unlock paths check their credential against app_.vault only while
 * it is Locked, and then share LoadAndShowLibrary. OpenOtherVault swaps the attached vault: it
 * probes the chosen file, drops the previews and library views, and attaches the file. When
 * attaching fails, it falls back to the previous vault, or to the create page.
 */
#include "ui/unlock_page.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "ui/main_wnd.h"
#include "ui/texts.h"
#include "ui/window_support.h"
#include "vault/reason.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr char kWrongPassword[] = "输入的密码不正确，请重新输入";
constexpr char kWrongUnlockFile[] = "选择的解锁文件不正确，请重新选择";
constexpr char kAlreadyOpen[] = "你选择的文件已经打开\r\n\r\n请重新选择保险箱文件";
constexpr char kWaitBeforeOpen[] = "请等待文件操作完成后再打开保险箱";

}  // namespace

void UnlockPage::Bind(ControlBinder& binder) {
    editPassword_ = binder.Bind<CEditUI>("editPasswordLogin");
    btnByFile_ = binder.Bind<CButtonUI>("btnSelectFileLogin");
    dropHint_ = binder.Bind<CLabelUI>("labelDropHintLogin");
    binder.OnClick("btnUnlockLogin", [this] { UnlockWithPassword(); });
    binder.OnClick("btnSelectFileLogin", [this] { UnlockWithFile(); });
    binder.OnClick("btnOpenKDXFile", [this] { OpenOtherVault(); });
    binder.OnReturn("editPasswordLogin", [this] { UnlockWithPassword(); });
}

void UnlockPage::Show() {
    frame_.ShowVaultTitle();
    frame_.SwitchTo(Page::kUnlock);
    CControlUI* edit = editPassword_;
    edit->SetText("");
    edit->SetFocus();
    CControlUI* byFile = btnByFile_;
    // The file button, its tooltip and the drop hint all follow whether the vault has an unlock
    // file.
    bool hasFile = app_.vault.HasUnlockFile();
    byFile->SetEnabled(hasFile);
    // Dropping a file unlocks only a vault that has an unlock file.
    dropHint_->SetVisible(hasFile);
    byFile->SetToolTip(platform::Tr(hasFile ? "创建保险箱选择的解锁文件(如照片、歌曲或视频文件)"
                                            : "没有选择解锁文件,可以在修改密码中添加"));
}

void UnlockPage::LoadAndShowLibrary() {
    if (!app_.vault.Load()) {
        ShowMessage(&frame_, texts::kLoadFailed, MB_OK | MB_ICONERROR);
        return;
    }
    // The path is stored as "kdxfile" only after a successful load, so a vault that fails to load
    // is not remembered. Without settings nothing is written.
    if (app_.settings) app_.settings->WriteString("config", "kdxfile", app_.vault.path());
    frame_.NoteInput();
    frame_.ShowLibraryPage(true);
    // A copy cut short: the entries and whole files stay usable.
    if (!app_.vault.library_damage().ok())
        ShowMessage(&frame_, texts::kFileLibraryDamaged + vault::WindowText(app_.vault.library_damage()),
                    MB_OK | MB_ICONINFORMATION);
}

void UnlockPage::UnlockWithPassword() {
    // This does nothing unless the vault is Locked, so a repeated Return or click after unlocking
    // does not load again.
    if (app_.vault.state() != vault::VaultState::Locked) return;
    CControlUI* edit = editPassword_;
    if (!app_.vault.VerifyPassword(edit->GetText())) {
        ShowMessage(&frame_, kWrongPassword, MB_OK | MB_ICONERROR);
        edit->SetFocus();
        // The text stays, selected: the next try replaces it.
        editPassword_->SetSelAll();
        return;
    }
    LoadAndShowLibrary();
}

void UnlockPage::UnlockWithFile() {
    std::string chosen = ChooseAnyFile(&frame_, texts::kChooseUnlockFile);
    if (!chosen.empty()) UnlockWithPath(chosen);
}

void UnlockPage::UnlockWithPath(const std::string& path) {
    if (app_.vault.state() != vault::VaultState::Locked) return;
    if (!app_.vault.VerifyUnlockFile(path)) {
        ShowMessage(&frame_, kWrongUnlockFile, MB_OK | MB_ICONERROR);
        return;
    }
    LoadAndShowLibrary();
}

void UnlockPage::OpenOtherVault() {
    if (frame_.RefuseWhileJob(kWaitBeforeOpen)) return;
    FileDialogRequest request;
    request.owner = &frame_;
    request.title = "选择保险箱文件";
    request.proposedName = "*.kdx";
    request.filters = {{"保险箱文件(*.kdx)", "*.kdx"}};
    std::vector<std::string> chosen = OpenFilesDialog(request);
    if (chosen.empty() || chosen.front().empty()) return;
    const std::string path = chosen.front();
    const std::string current = app_.vault.path();
    // Paths compare case-insensitively, so the open vault reached with different letter case is
    // refused as already open.
    if (!current.empty() && strcasecmp(path.c_str(), current.c_str()) == 0) {
        ShowMessage(&frame_, kAlreadyOpen, MB_OK | MB_ICONERROR);
        return;
    }
    // The file is probed before anything is torn down, so choosing a file that is not a vault
    // leaves the current vault and its views as they were.
    if (!vault::Vault::ProbeFile(path)) {
        ShowMessage(&frame_, texts::kNotAVault, MB_OK | MB_ICONERROR);
        return;
    }
    // Previews and library views are released before Attach replaces the vault they show.
    frame_.previews().RemoveAll();
    frame_.ReleaseLibraryViews();
    if (app_.vault.Attach(path)) {
        Show();
        return;
    }
    // Another program holds it (or it changed since the check): say so and
    // go back to the vault held before, locked.
    bool busy = app_.vault.last_error().code() == platform::Status::Code::kBusy;
    ShowMessage(&frame_, busy ? texts::kVaultInUse : texts::kNotAVault, MB_OK | MB_ICONERROR);
    if (!current.empty() && app_.vault.Attach(current)) {
        Show();
    } else {
        // With no previous vault, or one that can no longer be attached, the create page is shown.
        frame_.ShowCreatePage();
    }
}

}  // namespace ui
