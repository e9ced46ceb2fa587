#include "ui/process_wnd.h"

#include <cstdlib>

#include "kit/markup.h"
#include "platform/clock.h"
#include "ui/file_library.h"
#include "ui/main_wnd.h"
#include "ui/library_texts.h"
#include "ui/modify_pwd_wnd.h"
#include "ui/window_support.h"
#include "vault/export_job.h"
#include "vault/format_size.h"
#include "vault/progress_figures.h"
#include "vault/reason.h"

namespace ui {

using namespace DuiLib;

namespace {

constexpr DWORD kTitleColour = 0xFF505050;

}  // namespace

LRESULT CProcessWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT frame = 0;
    if (HandleFrameMessage(this, pm_, msg, wParam, lParam, /*emptyIsCaption=*/false, &frame))
        return frame;
    if (msg == WM_CREATE) {
        if (!BuildWindowLayout(this, pm_, "ProcessWnd.xml", this)) return -1;
        titleLabel_ = static_cast<CLabelUI*>(pm_.FindControl("labelTitle"));
        progressLabel_ = static_cast<CLabelUI*>(pm_.FindControl("labelProgress"));
        infoLabel_ = static_cast<CLabelUI*>(pm_.FindControl("labelInfo"));
        if (!titleLabel_ || !progressLabel_ || !infoLabel_) return -1;
        SIZE size = pm_.GetInitSize();
        RECT area = GetWorkArea();
        int x = (RectWidth(area) - size.cx) / 2, y = (RectHeight(area) - size.cy) / 2;
        MoveWindow(this, x, y, size.cx, size.cy);
        return 0;
    }
    if (msg == vault::WM_JOB_PROGRESS) {
        OnJobProgress(wParam, lParam);
        return 0;
    }
    if (msg == WM_CLOSE) {
        // A close request from the desktop stops the job like Cancel does.
        CloseProgress();
        return 0;
    }
    LRESULT result = 0;
    if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CProcessWnd::OnFinalMessage(HWND) {}

void CProcessWnd::Notify(TNotifyUI& msg) {
    if (msg.sType != "click" || !msg.pSender) return;
    const std::string& name = msg.pSender->GetName();
    if (name == "btnCancel" || name == "progress_closebtn") CloseProgress();
}

void CProcessWnd::Show(vault::JobKind kind) {
    jobKind_ = kind;
    stepPending_.store(false, std::memory_order_release);
    // A password change leaves only this window taking input.
    if (kind == vault::JOB_REKEY && app_.modifyPwdWnd) EnableWindow(app_.modifyPwdWnd, false);
    // A compaction replaces the records the windows show: nothing else
    // takes input until it has ended.
    if (kind == vault::JOB_COMPACT && app_.mainWnd) EnableWindow(app_.mainWnd, false);
    // Over the main window, wherever that was moved to.
    CenterWindow();
    ShowWindow(true, true);
}

void CProcessWnd::Post(vault::JobEvent event, int64_t lparam) {
    if (event == vault::JOB_STEP) {
        uint64_t now = platform::TickMs();
        if (now - lastStepTick_.load(std::memory_order_relaxed) < kStepIntervalMs) return;
        if (stepPending_.exchange(true, std::memory_order_acq_rel)) return;
        lastStepTick_.store(now, std::memory_order_relaxed);
    }
    PostMessage(vault::WM_JOB_PROGRESS, static_cast<WPARAM>(event), static_cast<LPARAM>(lparam));
}

void CProcessWnd::CloseProgress() {
    CMainWnd* main = app_.mainWnd;
    app_.jobs.Cancel();
    if (jobKind_ == vault::JOB_REKEY) {
        if (app_.modifyPwdWnd) EnableWindow(app_.modifyPwdWnd, true);
        if (main) EnableWindow(main, true);
        if (app_.modifyPwdWnd) DuiLib::ShowWindow(app_.modifyPwdWnd, SW_HIDE);
    }
    if (jobKind_ == vault::JOB_COMPACT && main) EnableWindow(main, true);
    if (main && IsIconic(main)) DuiLib::ShowWindow(main, SW_SHOWNORMAL);
    DuiLib::ShowWindow(this, SW_HIDE);
}

void CProcessWnd::OnJobProgress(WPARAM code, LPARAM result) {
    switch (code) {
        case vault::JOB_BEGIN: {
            const char* title = jobKind_ == vault::JOB_ADD      ? "正在计算添加的文件信息"
                                : jobKind_ == vault::JOB_EXPORT ? "正在计算导出的文件信息"
                                                                : "正在计算需要处理的文件信息";
            titleLabel_->SetText(title);
            infoLabel_->SetText("");
            progressLabel_->SetBkImage("");
            progressLabel_->SetText("0%");
            titleLabel_->SetTextColor(kTitleColour);
            break;
        }
        case vault::JOB_STEP:
            stepPending_.store(false, std::memory_order_release);
            ShowStep();
            break;
        case vault::JOB_END:
            CloseProgress();
            ReportEnd(result);
            break;
        default:
            break;
    }
}

void CProcessWnd::ShowStep() {
    const vault::JobProgress& p = app_.progress;
    std::string files = std::to_string(p.totalFiles.load());
    std::string title;
    if (jobKind_ == vault::JOB_ADD) {
        title = "正在将 " + files + " 个文件存入保险箱";
    } else if (jobKind_ == vault::JOB_EXPORT) {
        title = p.preview ? "正在准备预览文件信息,请稍侯" : "正在从保险箱中导出 " + files + " 个文件";
    } else if (jobKind_ == vault::JOB_COMPACT) {
        title = "正在整理保险箱中的 " + files + " 个文件";
    } else {
        title = "正在用新密码处理 " + files + " 个文件";
    }
    int percent = vault::JobPercent(p);
    int full = std::atoi(progressLabel_->GetUserData().c_str());
    int w = full * percent / 100;
    titleLabel_->SetText(title);
    infoLabel_->SetText(vault::JobInfoLine(p));
    progressLabel_->SetText(std::to_string(percent) + "%");
    progressLabel_->SetBkImage("file='process.png' source='0,0," + std::to_string(w) +
                               ",24' dest='1,1," + std::to_string(w + 1) + ",25'");
}

void CProcessWnd::ReportEnd(LPARAM result) {
    vault::JobProgress& p = app_.progress;
    CMainWnd* main = app_.mainWnd;
    // Files that could not be done are never passed over in silence.
    auto reportFailures = [&p](HWND owner) {
        std::string text;
        for (const vault::JobFailure& f : p.failures()) {
            if (f.status.code() == platform::Status::Code::kCancelled) continue;
            text += "\r\n" + f.item + ": " + vault::WindowText(f.status);
        }
        if (!text.empty())
            ShowMessage(owner, "以下文件没有完成:" + text, MB_OK | MB_ICONINFORMATION);
    };
    if (jobKind_ == vault::JOB_REKEY) {
        ShowMessage(this, result ? "修改密码成功。" : "修改密码失败。", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (jobKind_ == vault::JOB_COMPACT) {
        // The rows pointed at the records the compaction replaced.
        if (main) {
            main->files().Fill(main->files().shownGroup());
            main->UpdateStatusBar();
        }
        std::string text = texts::kCompactFailed;
        if (result) {
            platform::FileInfo info;
            app_.vault.file_system()->Stat(app_.vault.path(), &info);
            text = FormatText(texts::kCompactDone, vault::FormatSize(info.size).c_str());
        }
        ShowMessage(main, text, MB_OK | MB_ICONINFORMATION);
        if (!result) reportFailures(main);
        return;
    }
    int done = p.filesDone.load();
    if (done < 1) {
        reportFailures(main);
        return;
    }
    std::string text;
    if (jobKind_ == vault::JOB_ADD) {
        if (main) main->files().Fill(p.groupId);
        text = "已将 " + std::to_string(done) + " 个文件安全存入保险箱";
    } else {
        text = "已成功导出 " + std::to_string(done) + " 个文件到\r\n " + p.exportFolder +
               "，请妥善保管。";
    }
    if (!p.preview) {
        ShowMessage(main, text, MB_OK | MB_ICONINFORMATION);
        reportFailures(main);
        if (main) main->UpdateStatusBar();
        return;
    }
    // A preview opens with the desktop's default application. When the
    // viewer is done cannot be observed, so the copy stays in its private
    // folder until the vault is locked, switched or closed.
    std::string path = vault::PreviewPath(p);
    platform::Status opened = app_.openWithDefaultApp ? app_.openWithDefaultApp(path)
                                                      : platform::Status::NotFound("no opener");
    if (!opened.ok())
        ShowMessage(main, "无法打开预览文件: " + opened.message(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace ui
