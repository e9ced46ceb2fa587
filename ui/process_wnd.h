#pragma once

// CProcessWnd: the small popup that shows a running job (title, bar with
// percentage, counts, sizes and speed) with Cancel and close buttons that
// stop it. It receives the job's events as WM_JOB_PROGRESS on the UI thread
// and, when the job ends, hides, re-enables what the job disabled and
// reports the outcome. Whether it is visible is the one test of whether a
// job runs. A dialog of the program (ui/dialog_base.h), made hidden by the
// main window while that is created; it shows over the main window, and
// its buttons, Escape and a close request all stop the job.

#include <atomic>
#include <string>

#include "kit/controls/label.h"
#include "ui/dialog_base.h"
#include "vault/job_sink.h"

namespace ui {

class CProcessWnd : public DialogBase, public vault::JobSink {
  public:
    explicit CProcessWnd(AppContext& app)
        : DialogBase(app, "ProcessWnd.xml", "_MarlowProcessWnd_") {}
    // A job never outlives the window it reports to: it is stopped first.
    ~CProcessWnd() override { app_.jobs.Cancel(); }

    DuiLib::UINT GetClassStyle() const override {
        return DuiLib::CS_VREDRAW | DuiLib::CS_HREDRAW | DuiLib::CS_DBLCLKS;
    }

    // vault::JobSink: the starter names the kind and shows the window; the
    // job thread posts its events here. A step is posted only when the one
    // posted before has been shown and at most every kStepIntervalMs (a step
    // shows the counters as they stand when it is handled, so nothing is
    // lost), which keeps a job of 65,536 blocks per GiB from keeping the UI
    // thread busy repainting.
    void Show(vault::JobKind kind) override;
    void Post(vault::JobEvent event, int64_t lparam) override;

    // Stops the job shown (cancel flag, wait for its thread), re-enables
    // what a password change disabled, restores a minimised main window and
    // hides this window. Also what Cancel and the close button do.
    void CloseProgress();
    void OnJobProgress(DuiLib::WPARAM code, DuiLib::LPARAM result);

    int jobKind() const { return jobKind_; }

  protected:
    void Bind(ControlBinder& binder) override;
    // Escape and the desktop's close request stop the job like Cancel does.
    void OnCloseRequest() override { CloseProgress(); }
    bool OnMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

  private:
    void ShowStep();
    void ReportEnd(DuiLib::LPARAM result);

    DuiLib::CLabelUI* titleLabel_ = nullptr;
    DuiLib::CLabelUI* progressLabel_ = nullptr;
    DuiLib::CLabelUI* infoLabel_ = nullptr;
    int jobKind_ = 0;
    static constexpr uint64_t kStepIntervalMs = 40;
    std::atomic<bool> stepPending_{false};
    std::atomic<uint64_t> lastStepTick_{0};
};

}  // namespace ui
