/*
 * Drives the create-vault page. Bind wires the controls, and Show saves the vault's state and
 * resets the form. Commit checks the path, the password and the optional unlock file, then has the
 * vault create the file, add its defaults and load it. If that succeeds, the path goes to the
 * settings and the library page shows. Cancel restores the state saved by Show, and Commit clears
 * it once the old vault is let go.
 */
#include "ui/create_page.h"

#include <unistd.h>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "ui/failure_texts.h"
#include "ui/library_texts.h"
#include "ui/main_wnd.h"
#include "ui/texts.h"
#include "ui/unlock_page.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

namespace {

// These messages are shown by Commit's checks in order: a path that names no file, a parent that
// is not an existing folder, the question before replacing a file, and an unlock file that is not
// a readable, non-empty regular file.
constexpr char kPathWrong[] = "保险箱文件路径错误，请重新输入";
constexpr char kFolderMissing[] = "保险箱文件目录不存在，请重新输入";
constexpr char kAskOverwrite[] = "保险箱文件已存在，是否要覆盖";
constexpr char kUnlockFileUnusable[] = "辅助解锁文件不能使用(文件夹、空文件或无法读取)，请重新选择";
}  // namespace

std::string CreatePage::DefaultVaultPath() {
    std::string folder = platform::DocumentsDirectory();
    if (folder.empty()) return std::string();
    if (folder.back() != '/') folder += '/';
    platform::FileSystem* fs = platform::FileSystem::Default();
    std::string path = folder + "MyCoffer.kdx";
    // The number counts up until a name is free; with MyCoffer.kdx and MyCoffer1.kdx present, n
    // reaches 2 and MyCoffer2.kdx is proposed.
    for (int n = 1; fs->Exists(path); ++n) path = folder + "MyCoffer" + std::to_string(n) + ".kdx";
    return path;
}

void CreatePage::Bind(ControlBinder& binder) {
    editPath_ = binder.Bind<CEditUI>("editKDXFileCreate");
    editPassword_ = binder.Bind<CEditUI>("editPasswordCreate");
    editRepeat_ = binder.Bind<CEditUI>("editPasswordReCreate");
    binder.OnClick("btnViewPasswordCreate", [this] { TogglePasswordView(); });
    binder.OnClick("btnSelectFileKeyCreate", [this] { ChooseUnlockFile(); });
    binder.OnClick("btnModifyKDXFileCreate", [this] { BrowseVaultPath(); });
    binder.OnClick("btnCommitCreate", [this] { Commit(); });
    binder.OnClick("btnCancelCreate", [this] { Cancel(); });
    binder.OnReturn("editPasswordCreate", [this] { editRepeat_->SetFocus(); });
    binder.OnReturn("editPasswordReCreate", [this] { Commit(); });
    meter_.Bind(binder, "editPasswordCreate", "labelStrengthCreate", StrengthKind::kVault);
}

void CreatePage::Show() {
    previousState_ = app_.vault.state();
    // While the page shows, the vault is in state None; only previousState_ remembers the old
    // state, for Cancel.
    app_.vault.set_state(vault::VaultState::None);
    unlockFile_.clear();
    editPath_->SetText(DefaultVaultPath());
    editPassword_->SetText("");
    editRepeat_->SetText("");
    meter_.Update();
    frame_.SetTitleLine(platform::Tr("- 为您的文件和密码保驾护航"));
    frame_.SwitchTo(Page::kCreate);
    editPassword_->SetFocus();
}

void CreatePage::TogglePasswordView() {
    CEditUI* edit = editPassword_;
    CEditUI* repeat = editRepeat_;
    edit->SetPasswordMode(!edit->IsPasswordMode());
    bool masked = edit->IsPasswordMode();
    // The repeat field only matters while the password is masked. When it is unmasked, the repeat
    // is disabled, greyed and emptied; when it is masked again, the repeat is filled with the
    // password so the two agree.
    repeat->SetEnabled(masked);
    repeat->SetBkColor(masked ? 0xFFFFFFFF : 0xFFF0F0F0);
    repeat->SetText(masked ? edit->GetText() : std::string());
}

void CreatePage::BrowseVaultPath() {
    FileDialogRequest request;
    request.owner = &frame_;
    request.title = "创建保险箱文件";
    request.proposedName = "MyCoffer.kdx";
    request.initialDir = platform::DocumentsDirectory();
    request.filters = {{"保险箱文件(*.kdx)", "*.kdx"}};
    std::string chosen = SaveFileDialog(request);
    if (chosen.empty()) return;
    // A name without an extension gets the vault's own.
    const size_t name = chosen.find_last_of('/') + 1;
    // name is the index just after the last '/' (0 when there is none, since npos + 1 wraps to 0),
    // so only a dot in the file name counts; for example, /data.d/vault becomes /data.d/vault.kdx.
    if (chosen.find('.', name) == std::string::npos) chosen += ".kdx";
    editPath_->SetText(chosen);
}

void CreatePage::ChooseUnlockFile() {
    std::string chosen = ChooseAnyFile(&frame_, texts::kChooseUnlockFile);
    if (!chosen.empty()) SetUnlockFile(chosen);
}

void CreatePage::SetUnlockFile(const std::string& path) {
    unlockFile_ = path;
    ShowMessage(&frame_, texts::kUnlockFileSet, MB_OK | MB_ICONINFORMATION);
}

void CreatePage::Commit() {
    CEditUI* editPath = editPath_;
    CEditUI* editPassword = editPassword_;
    CEditUI* editRepeat = editRepeat_;
    auto refuse = [this](const char* text, CControlUI* focus) {
        ShowMessage(&frame_, text, MB_OK | MB_ICONINFORMATION);
        if (focus) focus->SetFocus();
    };
    platform::FileSystem* fs = platform::FileSystem::Default();

    const std::string path = editPath->GetText();
    size_t slash = path.rfind('/');
    platform::FileInfo info;
    // A path that names a folder (or ends with '/') names no vault file.
    if (slash == std::string::npos || slash + 1 == path.size() ||
        (fs->Stat(path, &info).ok() && info.is_directory)) {
        return refuse(kPathWrong, editPath);
    }
    // A file directly under the root has slash 0, so its folder is "/" rather than empty; for
    // example, /srv/v.kdx gives /srv.
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (!fs->Stat(folder, &info).ok() || !info.is_directory) return refuse(kFolderMissing, editPath);

    // Whether the repeat field is enabled is passed with its text, because the repeat is disabled
    // and empty while the password is shown.
    const std::string password = editPassword->GetText();
    if (const char* problem =
            NewPasswordProblem(password, editRepeat->IsEnabled(), editRepeat->GetText()))
        return refuse(problem, editPassword);

    if (fs->Exists(path) && ShowMessage(&frame_, kAskOverwrite, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!unlockFile_.empty()) {
        // The unlock file is checked only after the overwrite answer. A missing file gets its own
        // message, and ::access adds a readability check for this process beyond what Stat gives.
        if (!fs->Exists(unlockFile_)) return refuse(texts::kUnlockFileMissing, nullptr);
        if (!fs->Stat(unlockFile_, &info).ok() || !info.is_regular || info.size == 0 ||
            ::access(unlockFile_.c_str(), R_OK) != 0)
            return refuse(kUnlockFileUnusable, nullptr);
    }
    // A weak password is the person's choice, asked once more.
    if (!ConfirmWeakVaultPassword(&frame_, password)) {
        editPassword->SetFocus();
        return;
    }

    // The path is read before Create, because the vault's path can differ afterwards even when
    // Create fails.
    const std::string oldPath = app_.vault.path();
    const bool created = app_.vault.Create(path, password, unlockFile_);
    // Once the vault held so far is let go, its rows point nowhere and there
    // is nothing to go back to.
    if (created || app_.vault.path() != oldPath || app_.vault.groups().empty()) {
        frame_.ReleaseLibraryViews();
        previousState_ = vault::VaultState::None;
    }
    // The cause as the system gave it: no permission, a full or read-only
    // disk, a folder that went away.
    auto createFailed = [&] {
        const std::string cause = WriteFailureCause(app_.vault.last_error(), folder, path);
        return refuse(FormatText(texts::kCreateFailedBecause, cause.c_str()).c_str(), nullptr);
    };
    if (!created) {
        // A busy vault gets its own message; every other failure is explained from the error, the
        // folder and the path.
        if (app_.vault.last_error().code() == platform::Status::Code::kBusy)
            return refuse(texts::kVaultInUse, nullptr);
        return createFailed();
    }
    if (!app_.vault.AddDefaults()) return createFailed();
    // If Load fails, the page stays with the error and the path is not saved to the settings.
    if (!app_.vault.Load()) {
        ShowMessage(&frame_, texts::kLoadFailed, MB_OK | MB_ICONERROR);
        return;
    }
    if (app_.settings) app_.settings->WriteString("config", "kdxfile", app_.vault.path());
    frame_.ShowLibraryPage(true);
}

void CreatePage::Cancel() {
    // Back where the person came from, with its title line; with no vault
    // there is nowhere else, and the page stays (the program never ends here).
    switch (previousState_) {
        // The vault's state is set back before the pages switch, undoing the None that Show set.
        case vault::VaultState::Open:
            app_.vault.set_state(vault::VaultState::Open);
            frame_.ShowVaultTitle();
            frame_.ShowLibraryPage(false);
            break;
        case vault::VaultState::Locked:
            app_.vault.set_state(vault::VaultState::Locked);
            frame_.ShowUnlockPage();
            break;
        case vault::VaultState::None:
            break;
    }
}

}  // namespace ui
