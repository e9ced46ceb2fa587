// The create page: a new vault with its password and optional unlock file.

#include "platform/file_system.h"
#include "platform/paths.h"
#include "ui/main_wnd.h"
#include "ui/texts.h"
#include "ui/window_support.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr char kPathWrong[] = "保险箱文件路径错误，请重新输入";
constexpr char kFolderMissing[] = "保险箱文件目录不存在，请重新输入";
constexpr char kAskOverwrite[] = "保险箱文件已存在，是否要覆盖";
constexpr char kUnlockFileUnusable[] = "辅助解锁文件不能使用(文件夹、空文件或无法读取)，请重新选择";
constexpr char kCreateFailed[] = "创建保险箱失败, 请检查磁盘空间";


}  // namespace

// Proposes a vault file in the documents folder that does not exist yet, or an empty path when
// there is no documents folder. For example, when MyCoffer.kdx and MyCoffer1.kdx both exist, the
// loop tries n=1 (taken) and then n=2, and answers MyCoffer2.kdx.
std::string CMainWnd::DefaultVaultPath() {
    std::string folder = platform::DocumentsDirectory();
    if (folder.empty()) return std::string();
    if (folder.back() != '/') folder += '/';
    platform::FileSystem* fs = platform::FileSystem::Default();
    std::string path = folder + "MyCoffer.kdx";
    for (int n = 1; fs->Exists(path); ++n) path = folder + "MyCoffer" + std::to_string(n) + ".kdx";
    return path;
}

void CMainWnd::ShowCreatePage() {
    // The state before the switch to None is kept so that CancelCreate can go back to an open
    // library.
    previousState_ = app_.vault.state();
    app_.vault.set_state(vault::VaultState::None);
    createUnlockFile_.clear();
    pm_.FindControl("editKDXFileCreate")->SetText(DefaultVaultPath());
    pm_.FindControl("editPasswordCreate")->SetText("");
    pm_.FindControl("editPasswordReCreate")->SetText("");
    btnCreateKDXFile_->SetEnabled(false);
    btnModifyPassword_->SetVisible(false);
    SetTitleLine("- 为您的文件和密码保驾护航");
    mainBody_->SetVisible(false);
    loginKDXBody_->SetVisible(false);
    createKDXBody_->SetVisible(true);
    pm_.FindControl("editPasswordCreate")->SetFocus();
}

// Unmasking disables, greys and empties the repeat box, and CommitCreate passes that enabled state
// along with the repeat text. Masking again refills the repeat box with the typed password, so the
// two boxes match.
void CMainWnd::ToggleCreatePasswordView() {
    auto* edit = static_cast<CEditUI*>(pm_.FindControl("editPasswordCreate"));
    auto* repeat = static_cast<CEditUI*>(pm_.FindControl("editPasswordReCreate"));
    edit->SetPasswordMode(!edit->IsPasswordMode());
    bool masked = edit->IsPasswordMode();
    repeat->SetEnabled(masked);
    repeat->SetBkColor(masked ? 0xFFFFFFFF : 0xFFF0F0F0);
    repeat->SetText(masked ? edit->GetText() : std::string());
}

void CMainWnd::BrowseVaultPath() {
    FileDialogRequest request;
    request.owner = this;
    request.title = "创建保险箱文件";
    request.proposedName = "MyCoffer.kdx";
    request.initialDir = platform::DocumentsDirectory();
    request.filters = {{"保险箱文件(*.kdx)", "*.kdx"}};
    std::string chosen = SaveFileDialog(request);
    if (!chosen.empty()) pm_.FindControl("editKDXFileCreate")->SetText(chosen);
}

void CMainWnd::ChooseCreateUnlockFile() {
    std::string chosen = ChooseAnyFile(this, texts::kChooseUnlockFile);
    if (chosen.empty()) return;
    createUnlockFile_ = chosen;
    ShowMessage(this, texts::kUnlockFileSet, MB_OK | MB_ICONINFORMATION);
}

void CMainWnd::CommitCreate() {
    CControlUI* editPath = pm_.FindControl("editKDXFileCreate");
    CControlUI* editPassword = pm_.FindControl("editPasswordCreate");
    auto* editRepeat = static_cast<CEditUI*>(pm_.FindControl("editPasswordReCreate"));
    auto refuse = [this](const char* text, CControlUI* focus) {
        ShowMessage(this, text, MB_OK | MB_ICONINFORMATION);
        if (focus) focus->SetFocus();
    };
    platform::FileSystem* fs = platform::FileSystem::Default();

    const std::string path = editPath->GetText();
    // Worked cases: "/MyCoffer.kdx" gives slash 0 and folder "/"; "MyCoffer.kdx" has no slash and
    // is refused; "/a/b/" ends with '/' and is refused.
    size_t slash = path.rfind('/');
    platform::FileInfo info;
    // A path that names a folder (or ends with '/') names no vault file.
    if (slash == std::string::npos || slash + 1 == path.size() ||
        (fs->Stat(path, &info).ok() && info.is_directory)) {
        return refuse(kPathWrong, editPath);
    }
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (!fs->Stat(folder, &info).ok() || !info.is_directory) return refuse(kFolderMissing, editPath);

    // The password is checked only after the path and its folder have passed, so each refusal puts
    // the focus on the box at fault.
    const std::string password = editPassword->GetText();
    if (const char* problem =
            NewPasswordProblem(password, editRepeat->IsEnabled(), editRepeat->GetText()))
        return refuse(problem, editPassword);

    // The overwrite question comes after the text checks; answering No leaves the page as it was
    // typed.
    if (fs->Exists(path) && ShowMessage(this, kAskOverwrite, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // An unlock file that is chosen must still exist and be a readable regular file of at least
    // one byte.
    if (!createUnlockFile_.empty()) {
        if (!fs->Exists(createUnlockFile_)) return refuse(texts::kUnlockFileMissing, nullptr);
        if (!fs->Stat(createUnlockFile_, &info).ok() || !info.is_regular || info.size == 0)
            return refuse(kUnlockFileUnusable, nullptr);
    }

    // Create may let go of the vault held so far even when it fails. A changed path or an empty
    // group list shows that this happened.
    const std::string oldPath = app_.vault.path();
    const bool created = app_.vault.Create(path, password, createUnlockFile_);
    // Once the vault held so far is let go, its rows point nowhere and there
    // is nothing to go back to.
    if (created || app_.vault.path() != oldPath || app_.vault.groups().empty()) {
        ReleaseLibraryViews();
        // With previousState_ at None, a later Cancel closes the window instead of returning to
        // stale rows.
        previousState_ = vault::VaultState::None;
    }
    if (!created) {
        // A kBusy status gets the in-use message; every other failure gets the disk-space message.
        bool busy = app_.vault.last_error().code() == platform::Status::Code::kBusy;
        return refuse(busy ? texts::kVaultInUse : kCreateFailed, nullptr);
    }
    if (!app_.vault.AddDefaults()) {
        return refuse(kCreateFailed, nullptr);
    }
    if (!app_.vault.Load()) {
        ShowMessage(this, texts::kLoadFailed, MB_OK | MB_ICONERROR);
        return;
    }
    // The settings remember the new vault only once it has loaded.
    if (app_.settings) app_.settings->WriteString("config", "kdxfile", app_.vault.path());
    ShowLibraryPage(true);
}

void CMainWnd::CancelCreate() {
    // Cancel returns to the library as it was left (no refresh) only when a vault was open before.
    // Otherwise it posts WM_CLOSE, which still passes through MayClose.
    if (previousState_ == vault::VaultState::Open) {
        app_.vault.set_state(vault::VaultState::Open);
        ShowLibraryPage(false);
    } else {
        PostMessage(WM_CLOSE);
    }
}

}  // namespace ui
