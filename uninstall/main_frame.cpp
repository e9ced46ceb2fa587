/*
 * Drives the uninstaller's window on the UI thread. OnCreate builds the layout and finds its
 * controls, and ApplyPage shows the area for page_. Start runs RunUninstall on worker_, with job_
 * shared by both threads through its running, cancel_requested and result fields. A poll timer
 * joins the worker once job_.running drops, then shows the completion page or offers a retry. A
 * close during a run only sets cancel_requested; the timer closes the window after the join. The
 * frame answers the non-client messages itself, so the layout draws the whole frame.
 */
#include "uninstall/main_frame.h"

#include <system_error>

#include "kit/dialogs.h"
#include "kit/markup.h"
#include "kit/skin.h"
#include "online/startup.h"
#include "platform/i18n.h"

namespace uninstall {

using namespace DuiLib;

namespace {

template <class T>
T* FindAs(CPaintManagerUI& pm, const char* name, const char* kind) {
    // Null when no control has the name, or when it does not answer to `kind`.
    CControlUI* c = pm.FindControl(name);
    return c ? static_cast<T*>(c->GetInterface(kind)) : nullptr;
}

}  // namespace

CMainFrame::CMainFrame(std::string install_dir) {
    job_.install_dir = std::move(install_dir);
    job_.display = this;
    job_.locations = DesktopLocations::FromEnvironment();
}

CMainFrame::~CMainFrame() {
    // The window is normally destroyed only once the worker has ended.
    if (worker_.joinable()) {
        // The worker's lambda uses job_ and this, so it is asked to cancel and joined before
        // either is destroyed.
        job_.cancel_requested = true;
        worker_.join();
    }
}

bool CMainFrame::CreateAndShow() {
    if (!Create(nullptr, platform::Tr("Corvex---卸载"), UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE, 0, 0, 500, 340)) {
        return false;
    }
    CenterWindow();
    ShowWindow(true);
    SetForegroundWindow(this);
    return true;
}

LRESULT CMainFrame::OnCreate() {
    online::InitHttpLibrary();  // a failure shows later as a report not sent
    // Removing the caption, border, thick frame and maximize box leaves the frame to the layout.
    SetStyle((GetStyle() & ~(WS_CAPTION | WS_BORDER | WS_THICKFRAME | WS_MAXIMIZEBOX)) |
             WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    if (const auto& skin = CPaintManagerUI::GetSkin()) {
        if (const std::vector<uint8_t>* icon = skin->Find("app_icon.png")) SetIcon(*icon);
    }
    pm_.Init(this);
    CDialogBuilder builder;
    CControlUI* root = builder.Create("uninstall_mainwnd.xml", nullptr, &pm_);
    // Answering -1 from WM_CREATE makes creation fail when the layout or any required control is
    // missing.
    if (!root) return -1;
    pm_.AttachDialog(root);
    pm_.AddNotifier(this);

    min_btn_ = FindAs<CButtonUI>(pm_, "minbtn", "Button");
    close_btn_ = FindAs<CButtonUI>(pm_, "closebtn", "Button");
    ack_area_ = FindAs<CHorizontalLayoutUI>(pm_, "ack_area", "HorizontalLayout");
    uninstall_area_ = FindAs<CHorizontalLayoutUI>(pm_, "uninstall_area", "HorizontalLayout");
    status_ = FindAs<CLabelUI>(pm_, "uninstall_note", "Label");
    progress_ = FindAs<CProgressUI>(pm_, "uninstall_progress", "Progress");
    done_area_ = FindAs<CHorizontalLayoutUI>(pm_, "done_area", "HorizontalLayout");
    next_btn_ = FindAs<CButtonUI>(pm_, "next_btn", "Button");
    cancel_btn_ = FindAs<CButtonUI>(pm_, "cancel_btn", "Button");
    if (!min_btn_ || !close_btn_ || !ack_area_ || !uninstall_area_ || !status_ || !progress_ ||
        !done_area_ || !next_btn_ || !cancel_btn_) {
        return -1;
    }
    status_->SetText("");
    progress_->SetValue(0);
    progress_->SetText("0%");
    page_ = 0;
    ApplyPage();

    static const std::pair<const char*, const char*> kTexts[] = {
        {"title", "Corvex  卸载"},
        {"ack_uninstall", "确定要卸载“Corvex”程序？"},
        {"use_note", "本程序将卸载你计算机上的“Corvex”软件。"},
        {"start_note", "单击【卸载(U)】开始卸载“Corvex”软件。"},
        {"now_note", "正在卸载“Corvex”。"},
        {"now_del_note", "本程序正在将“Corvex”从你的计算机删除。"},
        {"succ_note", "成功卸载“Corvex”。"},
        {"now_del_note_2", "本程序将“Corvex”从你的计算机成功删除。"},
    };
    // Optional labels: a missing one is skipped, unlike the controls checked above.
    for (const auto& [name, text] : kTexts) {
        if (CLabelUI* label = FindAs<CLabelUI>(pm_, name, "Label")) label->SetText(platform::Tr(text));
    }
    return 0;
}

void CMainFrame::ApplyPage() {
    ack_area_->SetVisible(page_ == 0);
    uninstall_area_->SetVisible(page_ == 1);
    done_area_->SetVisible(page_ == 2);
    next_btn_->SetVisible(page_ == 0);
    next_btn_->SetEnabled(page_ == 0);
    if (page_ == 0) {
        next_btn_->SetText(platform::Tr("卸载(U)"));
        next_btn_->SetShortcut('U');
    }
    // Cancel is re-enabled on every page, undoing OnClose's disabling; page 2 labels it "关闭(C)".
    cancel_btn_->SetVisible(true);
    cancel_btn_->SetEnabled(true);
    cancel_btn_->SetText(platform::Tr(page_ == 2 ? "关闭(C)" : "取消(C)"));
    cancel_btn_->SetShortcut('C');
    close_btn_->SetEnabled(true);
}

void CMainFrame::Start() {
    // A click during a run is ignored. A retry resets page_ to 0 first so it passes this check.
    if (page_ != 0) return;
    job_.result = kRunning;
    job_.cancel_requested = false;
    job_.close_cancels = 1;
    // running is set before the thread starts, so the timer cannot mistake a run that has not
    // begun for one that has ended.
    job_.running = true;
    try {
        worker_ = std::thread([this] {
            RunUninstall(&job_);
            job_.running = false;
        });
    } catch (const std::system_error&) {
        job_.running = false;
        job_.result = kIdle;
        MessageBox(this, "创建卸载“Corvex”线程失败！请稍后重试。", "卸载错误",
                   MB_OK | MB_SYSTEMMODAL | MB_ICONERROR);
        return;
    }
    SetTimer(this, kPollTimer, kPollMs);
    page_ = 1;
    ApplyPage();
}

void CMainFrame::OnTimer() {
    // Waits until the worker has cleared running; only then can join return at once without
    // blocking the UI thread.
    if (!worker_.joinable() || job_.running) return;
    worker_.join();
    KillTimer(this, kPollTimer);
    if (job_.cancel_requested) {
        // After the join, worker_ is no longer joinable, so OnClose lets this close through.
        Close();
        return;
    }
    status_->SetText("");
    progress_->SetValue(0);
    progress_->SetText("0%");
    // Only backup and delete failures offer a retry: Retry starts the whole run again from page 0,
    // Cancel closes. Any other result shows page 2.
    if (job_.result == kBackupFailed || job_.result == kDeleteFailed) {
        int answer = MessageBox(this, RetryMessage(job_.result, job_.error), "卸载错误",
                                MB_RETRYCANCEL | MB_SYSTEMMODAL | MB_ICONERROR);
        if (answer == IDRETRY) {
            page_ = 0;
            job_.result = kIdle;
            Start();
        } else {
            Close();
        }
        return;
    }
    page_ = 2;
    ApplyPage();
}

bool CMainFrame::OnClose() {
    // With no worker (before any start, or after the join) the close goes ahead.
    if (!worker_.joinable()) return false;
    // The worker polls the flag itself; no need to stop it to set it.
    job_.cancel_requested = true;
    close_btn_->SetEnabled(false);
    cancel_btn_->SetEnabled(false);
    // If the worker has already finished but the timer has not yet joined it, the close goes ahead
    // and the destructor joins.
    return job_.running;
}

LRESULT CMainFrame::HitTest(LPARAM lParam) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(this, &pt);
    // The icon opens the system menu; the rest of the caption band (the
    // layout's "caption") follows the kit's rule.
    if (pm_.CaptionHitTest(pt, false) == HTCLIENT) return HTCLIENT;
    CControlUI* c = pm_.FindControl(pt);
    return c && c->GetName() == "MainIconUI" ? HTSYSMENU : HTCAPTION;
}

LRESULT CMainFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            return OnCreate();
        case WM_TIMER:
            OnTimer();
            return 0;
        case WM_CLOSE:
            if (OnClose()) return 0;
            break;
        case WM_SYSCOMMAND:
            // Routing SC_CLOSE through WM_CLOSE makes the system menu's close obey OnClose too;
            // maximizing is swallowed.
            if (wParam == SC_CLOSE) {
                SendMessage(WM_CLOSE);
                return 0;
            }
            if (wParam == SC_MAXIMIZE) return 0;
            break;
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            // Answering 0 makes the whole window client area and suppresses the default frame
            // painting.
            return 0;
        case WM_NCACTIVATE:
            return IsIconic(this) ? CWindowWnd::HandleMessage(msg, wParam, lParam)
                                  : (wParam == 0 ? 1 : 0);
        case WM_NCHITTEST:
            return HitTest(lParam);
        default:
            break;
    }
    LRESULT result = 0;
    if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CMainFrame::Notify(TNotifyUI& msg) {
    if (msg.sType != "click" || !msg.pSender) return;
    const std::string& name = msg.pSender->GetName();
    if (name == "next_btn") {
        Start();
    } else if (name == "closebtn" || name == "cancel_btn") {
        Close();
    }
}

void CMainFrame::SetStatus(const std::string& text) { status_->SetText(text); }

void CMainFrame::SetProgress(int value, const std::string& text) {
    progress_->SetValue(value);
    progress_->SetText(text);
}

// Ending the message loop returns control to ShowUninstaller.
void CMainFrame::OnFinalMessage(HWND) { PostQuitMessage(0); }

}  // namespace uninstall
