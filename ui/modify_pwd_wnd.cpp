#include "ui/modify_pwd_wnd.h"

#include "kit/markup.h"
#include "ui/main_wnd.h"
#include "ui/process_wnd.h"
#include "ui/texts.h"
#include "ui/window_support.h"
#include "vault/rekey_job.h"

namespace ui {

using namespace DuiLib;

LRESULT CModifyPwdWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT frame = 0;
    if (HandleFrameMessage(this, pm_, msg, wParam, lParam, /*emptyIsCaption=*/false, &frame))
        return frame;
    switch (msg) {
        case WM_CREATE: {
            if (!BuildWindowLayout(this, pm_, "ModifyPwdWnd.xml", this)) return -1;
            Native()->SetAcceptDrops(true);
            editPassword_ = static_cast<CEditUI*>(pm_.FindControl("editPassword"));
            editPasswordRe_ = static_cast<CEditUI*>(pm_.FindControl("editPasswordRe"));
            editFileKey_ = static_cast<CEditUI*>(pm_.FindControl("editFileKey"));
            btnViewPassword_ = static_cast<COptionUI*>(pm_.FindControl("btnViewPassword"));
            if (!editPassword_ || !editPasswordRe_ || !editFileKey_ || !btnViewPassword_) return -1;
            return 0;
        }
        case WM_CLOSE:
            // While a password change runs only the progress window stops it.
            if (!app_.jobs.Busy()) Leave();
            return 0;
        case WM_DROPFILES: {
            auto* drop = reinterpret_cast<DropFiles*>(wParam);
            if (drop && !drop->paths.empty()) editFileKey_->SetText(drop->paths.front());
            return 0;
        }
        case WM_DESTROY:
            return 0;
        default:
            break;
    }
    LRESULT result = 0;
    if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CModifyPwdWnd::OnFinalMessage(HWND) {
    if (app_.modifyPwdWnd == this) app_.modifyPwdWnd = nullptr;
    PostQuitMessage(0);
    delete this;
}

void CModifyPwdWnd::Notify(TNotifyUI& msg) {
    if (app_.mainWnd) app_.mainWnd->NoteInput();
    if (msg.sType != "click" || !msg.pSender) return;
    const std::string& name = msg.pSender->GetName();
    if (name == "btnModifyPwd") {
        CommitPasswordChange();
    } else if (name == "btnCancel" || name == "pwd_closebtn") {
        Leave();
    } else if (name == "btnViewPassword") {
        ToggleView(btnViewPassword_->IsSelected());
    } else if (name == "btnSelectFileKey") {
        std::string chosen = ChooseAnyFile(this, texts::kChooseUnlockFile);
        if (!chosen.empty()) editFileKey_->SetText(chosen);
    }
}

void CModifyPwdWnd::ShowChangePassword() {
    editPassword_->SetText("");
    editPasswordRe_->SetText("");
    editFileKey_->SetText("");
    RECT rc{};
    GetWindowRect(this, &rc);
    POINT cursor = GetCursorPos();
    SetWindowPos(this, nullptr, cursor.x - 80, cursor.y - 80, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    if (app_.mainWnd) EnableWindow(app_.mainWnd, false);
    ShowWindow(true, true);
    editPassword_->SetFocus();
}

void CModifyPwdWnd::Leave() {
    if (app_.mainWnd) EnableWindow(app_.mainWnd, true);
    DuiLib::ShowWindow(this, SW_HIDE);
}

void CModifyPwdWnd::ToggleView(bool wasSelected) {
    editPassword_->SetPasswordMode(wasSelected);
    bool masked = editPassword_->IsPasswordMode();
    editPasswordRe_->SetEnabled(masked);
    editPasswordRe_->SetBkColor(masked ? 0xFFFFFFFF : 0xFFF0F0F0);
    editPasswordRe_->SetText(masked ? editPassword_->GetText() : std::string());
}

void CModifyPwdWnd::CommitPasswordChange() {
    const std::string password = editPassword_->GetText();
    const std::string repeat = editPasswordRe_->GetText();
    const std::string unlockFile = editFileKey_->GetText();
    auto refuse = [this](const char* text, CControlUI* focus) {
        ShowMessage(this, text, MB_OK | MB_ICONINFORMATION);
        if (focus) focus->SetFocus();
    };
    if (const char* problem = NewPasswordProblem(password, editPasswordRe_->IsEnabled(), repeat))
        return refuse(problem, editPassword_);
    if (!unlockFile.empty() && !PathExists(unlockFile)) return refuse(texts::kUnlockFileMissing, nullptr);

    WindowPrompt prompt(this);
    CProcessWnd* sink = app_.mainWnd ? app_.mainWnd->processWnd() : nullptr;
    platform::Status why;
    vault::RekeyStart started = vault::StartRekeyJob(app_.vault, app_.progress, sink, prompt,
                                                     app_.jobs.ForNewJob(), password, unlockFile, &why);
    switch (started) {
        case vault::RekeyStart::kSaved:
            Leave();
            break;
        case vault::RekeyStart::kRefused:
            ShowMessage(this, "修改密码失败。\r\n\r\n" + why.message(), MB_OK | MB_ICONINFORMATION);
            break;
        case vault::RekeyStart::kStarted:
        case vault::RekeyStart::kDeclined:
        case vault::RekeyStart::kNoRoom:
            break;
    }
}


}  // namespace ui
