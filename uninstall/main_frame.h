#pragma once

#include <string>
#include <thread>

#include "kit/containers.h"
#include "kit/controls/button.h"
#include "kit/controls/label.h"
#include "kit/controls/progress.h"
#include "kit/paint_manager.h"
#include "kit/window.h"
#include "uninstall/uninstall_job.h"

// CMainFrame: the uninstaller's only window, on the UI thread. Three pages
// in one frame: confirmation (0), uninstalling (1) with the status line and
// progress bar the worker writes, completed (2). "next_btn" starts
// RunUninstall on one worker thread; a 50 ms timer notices its end and shows
// the completion page or the retry message; a close request during a run
// asks the worker to cancel and closes the window once it has ended. The
// window owns the job and the worker; destroying it ends the message loop.
namespace uninstall {

class CMainFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public JobDisplay {
  public:
    static constexpr DuiLib::UINT_PTR kPollTimer = 103345;
    static constexpr DuiLib::UINT kPollMs = 50;
    static constexpr int kCaptionHeight = 26;

    // `install_dir` without trailing '/'.
    explicit CMainFrame(std::string install_dir);
    ~CMainFrame() override;

    // Creates the window centred on the screen and shows it; false (after
    // telling the user) when the layout or its controls are missing.
    bool CreateAndShow();

    const char* GetWindowClassName() const override { return "Uninstall_Window"; }
    DuiLib::UINT GetClassStyle() const override { return DuiLib::CS_DROPSHADOW; }
    void Notify(DuiLib::TNotifyUI& msg) override;

    // JobDisplay, called on the worker thread.
    void SetStatus(const std::string& text) override;
    void SetProgress(int value, const std::string& text) override;

    int page() const { return page_; }
    UninstallJob& job() { return job_; }
    DuiLib::CPaintManagerUI& paint_manager() { return pm_; }
    bool worker_active() const { return worker_.joinable(); }

  protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND hWnd) override;

  private:
    DuiLib::LRESULT OnCreate();
    void ApplyPage();
    void Start();
    void OnTimer();
    // Answers true when the close is swallowed (a run is still going).
    bool OnClose();
    DuiLib::LRESULT HitTest(DuiLib::LPARAM lParam);

    DuiLib::CPaintManagerUI pm_;
    DuiLib::CButtonUI* min_btn_ = nullptr;
    DuiLib::CButtonUI* close_btn_ = nullptr;
    DuiLib::CHorizontalLayoutUI* ack_area_ = nullptr;
    DuiLib::CHorizontalLayoutUI* uninstall_area_ = nullptr;
    DuiLib::CHorizontalLayoutUI* done_area_ = nullptr;
    DuiLib::CLabelUI* status_ = nullptr;
    DuiLib::CProgressUI* progress_ = nullptr;
    DuiLib::CButtonUI* next_btn_ = nullptr;
    DuiLib::CButtonUI* cancel_btn_ = nullptr;
    int page_ = 0;
    std::thread worker_;
    UninstallJob job_;
};

}  // namespace uninstall
