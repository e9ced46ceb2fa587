/*
 * Runs the job progress popup. The job thread calls Post, which turns events into WM_JOB_PROGRESS
 * messages. OnMessage passes them to OnJobProgress on the UI thread, which resets the labels at
 * the start, repaints the counters on each step and, at the end, closes the popup and reports the
 * outcome. Show records the job kind that every later step and report depends on, and disables the
 * windows that job must keep from taking input; CloseProgress cancels the job and undoes that.
 * stepPending_ and lastStepTick_ are shared between the posting thread and the UI thread to
 * throttle steps.
 */
#include "ui/process_wnd.h"

#include <cstdlib>

#include "kit/markup.h"
#include "platform/clock.h"
#include "ui/desktop_opener.h"
#include "ui/failure_texts.h"
#include "ui/file_library.h"
#include "ui/main_wnd.h"
#include "ui/library_texts.h"
#include "ui/modify_pwd_wnd.h"
#include "vault/rekey_job.h"
#include "ui/texts.h"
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

void CProcessWnd::Bind(ControlBinder& binder) {
    titleLabel_ = binder.Bind<CLabelUI>("labelTitle");
    progressLabel_ = binder.Bind<CLabelUI>("labelProgress");
    infoLabel_ = binder.Bind<CLabelUI>("labelInfo");
    binder.OnClick("btnCancel", [this] { CloseProgress(); });
    binder.OnClick("progress_closebtn", [this] { CloseProgress(); });
}

bool CProcessWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the job's own message is handled here; every other message returns false.
    if (msg != vault::WM_JOB_PROGRESS) return false;
    OnJobProgress(wParam, lParam);
    return true;
}

void CProcessWnd::Show(vault::JobKind kind) {
    jobKind_ = kind;
    // Without this reset, a step from an earlier job whose message was never handled could leave
    // the flag set, and Post would then post no step of this job.
    stepPending_.store(false, std::memory_order_release);
    // A password change leaves only this window taking input.
    if (kind == vault::JOB_REKEY && app_.modifyPwdWnd) EnableWindow(app_.modifyPwdWnd, false);
    // A compaction replaces the records the windows show: nothing else
    // takes input until it has ended.
    if (kind == vault::JOB_COMPACT && app_.mainWnd) EnableWindow(app_.mainWnd, false);
    PlaceOverOwner();
    ShowWindow(true, true);
}

void CProcessWnd::Post(vault::JobEvent event, int64_t lparam) {
    // Only steps are throttled; begin, end and any other event are always posted.
    if (event == vault::JOB_STEP) {
        uint64_t now = platform::TickMs();
        // Example: with the last step posted at 1000 ms, a step at 1030 ms is dropped and one at
        // 1045 ms goes on. The tick is stored only for a step that is actually posted.
        if (now - lastStepTick_.load(std::memory_order_relaxed) < kStepIntervalMs) return;
        // exchange sets the flag and returns its old value. True means a posted step has not been
        // handled yet, so this one is dropped; the pending step's ShowStep still reads the newest
        // counters.
        if (stepPending_.exchange(true, std::memory_order_acq_rel)) return;
        lastStepTick_.store(now, std::memory_order_relaxed);
    }
    PostMessage(vault::WM_JOB_PROGRESS, static_cast<WPARAM>(event), static_cast<LPARAM>(lparam));
}

void CProcessWnd::CloseProgress() {
    CMainWnd* main = app_.mainWnd;
    // The job is cancelled before any window is re-enabled or hidden.
    app_.jobs.Cancel();
    if (jobKind_ == vault::JOB_REKEY) {
        if (app_.modifyPwdWnd) EnableWindow(app_.modifyPwdWnd, true);
        if (main) EnableWindow(main, true);
        if (app_.modifyPwdWnd) DuiLib::ShowWindow(app_.modifyPwdWnd, SW_HIDE);
    }
    if (jobKind_ == vault::JOB_COMPACT && main) EnableWindow(main, true);
    // A main window that was minimised during the job is shown again as the popup goes.
    if (main && IsIconic(main)) DuiLib::ShowWindow(main, SW_SHOWNORMAL);
    DuiLib::ShowWindow(this, SW_HIDE);
}

void CProcessWnd::OnJobProgress(WPARAM code, LPARAM result) {
    switch (code) {
        case vault::JOB_BEGIN: {
            // Only add and export get a title of their own; compaction and password change share
            // the general text.
            const char* title = jobKind_ == vault::JOB_ADD      ? "正在计算添加的文件信息"
                                : jobKind_ == vault::JOB_EXPORT ? "正在计算导出的文件信息"
                                                                : "正在计算需要处理的文件信息";
            titleLabel_->SetText(platform::Tr(title));
            infoLabel_->SetText("");
            // Clearing the background image empties the bar left by an earlier job.
            progressLabel_->SetBkImage("");
            progressLabel_->SetText("0%");
            titleLabel_->SetTextColor(kTitleColour);
            break;
        }
        case vault::JOB_STEP:
            // The flag is cleared before the repaint, so the job thread may post the next step
            // while this one is drawn.
            stepPending_.store(false, std::memory_order_release);
            ShowStep();
            break;
        case vault::JOB_END:
            // The popup is hidden and the disabled windows are enabled again before the report's
            // message boxes appear.
            CloseProgress();
            ReportEnd(result);
            break;
        default:
            break;
    }
}

void CProcessWnd::ShowStep() {
    const vault::JobProgress& p = app_.progress;
    const std::string files = std::to_string(p.totalFiles.load());
    const char* pattern = jobKind_ == vault::JOB_ADD      ? "正在将 %s 个文件存入保险箱"
                          : jobKind_ == vault::JOB_EXPORT ? (p.preview ? "正在准备预览文件信息,请稍侯"
                                                                       : "正在从保险箱中导出 %s 个文件")
                          : jobKind_ == vault::JOB_COMPACT ? "正在整理保险箱中的 %s 个文件"
                                                           : "正在用新密码处理 %s 个文件";
    const std::string title = FormatText(pattern, files.c_str());
    int percent = vault::JobPercent(p);
    // The bar's full width in pixels is kept in the label's user data. With a full width of 300
    // and 45 percent, w is 135; a non-numeric value gives 0, so no bar is drawn.
    int full = std::atoi(progressLabel_->GetUserData().c_str());
    int w = full * percent / 100;
    titleLabel_->SetText(title);
    infoLabel_->SetText(vault::JobInfoLine(p));
    progressLabel_->SetText(std::to_string(percent) + "%");
    // The image's first w pixels are drawn one pixel in from the label's corner: the source runs
    // from 0,0 to w,24 and the destination from 1,1 to w+1,25.
    progressLabel_->SetBkImage("file='process.png' source='0,0," + std::to_string(w) +
                               ",24' dest='1,1," + std::to_string(w + 1) + ",25'");
}

void CProcessWnd::ReportEnd(LPARAM result) {
    vault::JobProgress& p = app_.progress;
    CMainWnd* main = app_.mainWnd;
    // Files that could not be done are never passed over in silence.
    // An export names the cause in the user's words: the system's text
    // would name the hidden file the copy is written to first.
    const bool exporting = jobKind_ == vault::JOB_EXPORT;
    // A preview has no export folder of its own, so no failure is matched against one.
    const std::string exportFolder = p.preview ? std::string() : p.exportFolder;
    auto reportFailures = [&](HWND owner) {
        std::string text;
        for (const vault::JobFailure& f : p.failures()) {
            // Items stopped by a cancel are not listed. If every failure was a cancel, no message
            // appears.
            if (f.status.code() == platform::Status::Code::kCancelled) continue;
            text += "\r\n" + f.item;
            // The export's own folder fails only at the end, when the
            // finished copies could not be synced.
            if (exporting && !exportFolder.empty() && f.item == exportFolder)
                text += "：" + FormatText(texts::kExportNotOnDisk,
                                         WriteFailureCause(f.status, exportFolder, f.item).c_str());
            else
                text += exporting ? "：" + WriteFailureCause(f.status, exportFolder, f.item)
                                  : ": " + vault::WindowText(f.status);
        }
        if (!text.empty())
            ShowMessage(owner, "以下文件没有完成:" + text, MB_OK | MB_ICONINFORMATION);
    };
    if (jobKind_ == vault::JOB_REKEY) {
        // Stopped by the user before the new file took the vault's place:
        // a cancel, not a failure.
        bool failedOtherwise = false;
        for (const vault::JobFailure& f : p.failures())
            failedOtherwise |= f.status.code() != platform::Status::Code::kCancelled;
        // A nonzero result means success. The result is reported as a cancel only when every
        // failure was a cancel; otherwise it is a failure. A password change lists no failed
        // items.
        const char* text = result                                 ? "修改密码成功。"
                           : p.cancelled() && !failedOtherwise ? texts::kPasswordChangeCancelled
                                                                 : "修改密码失败。";
        ShowMessage(this, text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (jobKind_ == vault::JOB_COMPACT) {
        // The rows pointed at the records the compaction replaced.
        if (main) {
            // The file list is refilled for every result, before any message box, so no row still
            // points at a replaced record while the box waits.
            main->files().Fill(main->files().shownGroup());
            main->UpdateStatusBar();
        }
        // Any result other than not-cut or done is reported as a failure.
        std::string text = result == vault::kCompactResultNotCut ? texts::kCompactNotCut
                                                                 : texts::kCompactFailed;
        if (result == vault::kCompactResultDone) {
            platform::FileInfo info;
            // The size shown is the vault file's size after compaction, read back from disk.
            app_.vault.file_system()->Stat(app_.vault.path(), &info);
            text = FormatText(texts::kCompactDone, vault::FormatSize(info.size).c_str());
        }
        ShowMessage(main, text, MB_OK | MB_ICONINFORMATION);
        // Failed items are listed only when the compaction did not finish.
        if (result != vault::kCompactResultDone) reportFailures(main);
        return;
    }
    int done = p.filesDone.load();
    // With nothing done, only the failures are reported, and nothing is shown when there were
    // none.
    if (done < 1) {
        reportFailures(main);
        return;
    }
    std::string text;
    if (jobKind_ == vault::JOB_ADD) {
        // An add refills the list of the group the files went into, so the new rows show.
        if (main) main->files().Fill(p.groupId);
        text = FormatText("已将 %d 个文件安全存入保险箱", done);
    } else {
        text = FormatText("已成功导出 %d 个文件到\r\n %s，请妥善保管。", done, p.exportFolder.c_str());
    }
    // A plain add or export reports the count, then the failures, then refreshes the status bar. A
    // preview shows neither the count nor a failure list.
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
    // Without an opener, the preview is reported as not opened.
    platform::Status opened = app_.openWithDefaultApp ? app_.openWithDefaultApp(path)
                                                      : platform::Status::NotFound("no opener");
    if (!opened.ok()) ShowMessage(main, OpenFailureText(path, opened), MB_OK | MB_ICONINFORMATION);
}

}  // namespace ui
