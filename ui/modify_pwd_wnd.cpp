/*
 * Drives the change-password dialog. Bind wires its buttons, drop target and strength meter.
 * ShowChangePassword resets the fields and opens the dialog. CommitPasswordChange checks the new
 * password, its repeat and the optional unlock file, and asks before an existing unlock file is
 * dropped. It then hands them to StartRekeyJob, and the result decides whether the dialog closes.
 * Cancel, the close button and a re-key saved at once leave through Leave, while a close request
 * is ignored as long as any job runs.
 */
#include "ui/modify_pwd_wnd.h"

#include "kit/markup.h"
#include "ui/main_wnd.h"
#include "ui/process_wnd.h"
#include "ui/texts.h"
#include "ui/window_support.h"
#include "vault/rekey_job.h"
#include "vault/reason.h"

namespace ui {

using namespace DuiLib;

namespace {
// The field's prompt while the vault has no unlock file.
constexpr char kOptionalUnlockFile[] = "可选，也可拖拽文件到这里";
}  // namespace

void CModifyPwdWnd::Bind(ControlBinder& binder) {
    // Drops must be accepted for WM_DROPFILES to reach OnMessage.
    Native()->SetAcceptDrops(true);
    editPassword_ = binder.Bind<CEditUI>("editPassword");
    editPasswordRe_ = binder.Bind<CEditUI>("editPasswordRe");
    editFileKey_ = binder.Bind<CEditUI>("editFileKey");
    btnViewPassword_ = binder.Bind<COptionUI>("btnViewPassword");
    // The meter follows editPassword's text and writes its rating into labelStrength.
    meter_.Bind(binder, "editPassword", "labelStrength", StrengthKind::kVault);
    binder.OnClick("btnModifyPwd", [this] { CommitPasswordChange(); });
    binder.OnClick("btnCancel", [this] { Leave(); });
    binder.OnClick("pwd_closebtn", [this] { Leave(); });
    binder.OnClick("btnViewPassword", [this] { ToggleView(btnViewPassword_->IsSelected()); });
    binder.OnClick("btnSelectFileKey", [this] {
        std::string chosen = ChooseAnyFile(this, texts::kChooseUnlockFile);
        if (!chosen.empty()) editFileKey_->SetText(chosen);
    });
}

void CModifyPwdWnd::OnCloseRequest() {
    if (!app_.jobs.Busy()) Leave();
}

bool CModifyPwdWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
    // Other messages return false and go on to the base handling.
    if (msg != WM_DROPFILES) return false;
    auto* drop = reinterpret_cast<DropFiles*>(wParam);
    // Only the first dropped path is used; the drop counts as handled even when it names nothing.
    if (drop && !drop->paths.empty()) editFileKey_->SetText(drop->paths.front());
    return true;
}

void CModifyPwdWnd::ShowChangePassword() {
    editPassword_->SetText("");
    editPasswordRe_->SetText("");
    editFileKey_->SetText("");
    // The prompt tells whether the vault already has an unlock file, since an empty field then
    // leads to the removal question at commit.
    editFileKey_->SetPromptText(app_.vault.HasUnlockFile() ? texts::kHasUnlockFile : kOptionalUnlockFile);
    // Updated after the fields are emptied so no earlier rating shows.
    meter_.Update();
    Open();
    editPassword_->SetFocus();
}

void CModifyPwdWnd::ToggleView(bool wasSelected) {
    // The option's state is passed straight to SetPasswordMode, and the resulting mode is read
    // back rather than assumed.
    editPassword_->SetPasswordMode(wasSelected);
    bool masked = editPassword_->IsPasswordMode();
    // While masked, the repeat field is enabled, white and filled with a copy of the password;
    // while shown, it is disabled, grey and empty. Its enabled state is what NewPasswordProblem
    // receives at commit.
    editPasswordRe_->SetEnabled(masked);
    editPasswordRe_->SetBkColor(masked ? 0xFFFFFFFF : 0xFFF0F0F0);
    editPasswordRe_->SetText(masked ? editPassword_->GetText() : std::string());
}

void CModifyPwdWnd::CommitPasswordChange() {
    const std::string password = editPassword_->GetText();
    const std::string repeat = editPasswordRe_->GetText();
    const std::string unlockFile = editFileKey_->GetText();
    // refuse returns void, so each check can end with return refuse(...); a null focus leaves the
    // focus where it is.
    auto refuse = [this](const char* text, CControlUI* focus) {
        ShowMessage(this, text, MB_OK | MB_ICONINFORMATION);
        if (focus) focus->SetFocus();
    };
    if (const char* problem = NewPasswordProblem(password, editPasswordRe_->IsEnabled(), repeat))
        return refuse(problem, editPassword_);
    // A named unlock file must exist; an empty field is allowed.
    if (!unlockFile.empty() && !PathExists(unlockFile)) return refuse(texts::kUnlockFileMissing, nullptr);
    // The vault's unlock file goes only when the person says so (No keeps it).
    if (unlockFile.empty() && app_.vault.HasUnlockFile() &&
        ShowMessage(this, texts::kAskRemoveUnlockFile, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
        return editFileKey_->SetFocus();
    if (!ConfirmWeakVaultPassword(this, password)) {
        editPassword_->SetFocus();
        return;
    }

    WindowPrompt prompt(this);
    // Without a main window the job is started with no progress window.
    CProcessWnd* sink = app_.mainWnd ? app_.mainWnd->processWnd() : nullptr;
    platform::Status why;
    vault::RekeyStart started = vault::StartRekeyJob(app_.vault, app_.progress, sink, prompt,
                                                     app_.jobs.ForNewJob(), password, unlockFile, &why);
    switch (started) {
        // The dialog closes at once only when the new keys were saved; a refusal shows its reason
        // and keeps the dialog open; the other outcomes leave it as it is here.
        case vault::RekeyStart::kSaved:
            Leave();
            break;
        case vault::RekeyStart::kRefused:
            ShowMessage(this, "修改密码失败。\r\n\r\n" + vault::WindowText(why), MB_OK | MB_ICONINFORMATION);
            break;
        case vault::RekeyStart::kStarted:
        case vault::RekeyStart::kDeclined:
        case vault::RekeyStart::kNoRoom:
            break;
    }
}


}  // namespace ui
