// The uninstaller's window driven as a user drives it: pages, start, the
// retry message, closing during a run; the job runs for real on a test
// installation.
#include "uninstall/main_frame.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "harness.h"
#include "kit/qt/input_driver.h"
#include "uninstall_fixture.h"

namespace uninstall_test {
namespace {

using namespace DuiLib;
using uninstall::CMainFrame;

// Holds the worker inside a file-system call until the test lets it go.
class Gate {
  public:
    // Runs on the worker thread through fs_.before_remove: it marks the arrival, wakes any waiter,
    // then blocks until Open(). The predicate makes it return at once if Open() came first, and
    // keeps a spurious wakeup from letting the worker go early.
    void Arrive() {
        std::unique_lock<std::mutex> lock(m_);
        arrived_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
    }
    // Polled by the test thread inside PumpUntil; the lock makes the flag the worker set visible
    // here.
    bool Arrived() {
        std::lock_guard<std::mutex> lock(m_);
        return arrived_;
    }
    // Lets the held worker go on; notify_all wakes the thread waiting in Arrive().
    void Open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool arrived_ = false;
    bool open_ = false;
};

class MainFrameTest : public InstallationTest {
  protected:
    // The job's fields are set before CreateAndShow so that a click on next_btn removes files
    // through the fixture's fs_, whose hooks can delay or fail a removal, with after_stop set to
    // zero.
    void SetUp() override {
        InstallationTest::SetUp();
        dialogs_ = &kittest::Setup();
        platform::Status status;
        CPaintManagerUI::SetSkin(CSkin::FromFolder(CORVEX_UNINSTALL_SKIN, &status));
        frame_ = std::make_unique<CMainFrame>(Inst());
        uninstall::UninstallJob& job = frame_->job();
        job.fs = &fs_;
        job.locations = locations_;
        job.after_stop = std::chrono::milliseconds(0);
        ASSERT_TRUE(frame_->CreateAndShow());
        input::Flush();
    }
    void TearDown() override {
        // Many tests end with the window already closed by the frame itself, so it is destroyed
        // only when it still exists; the final Flush delivers what destruction posted before the
        // next test starts.
        if (frame_ && frame_->IsWindow()) DestroyWindow(*frame_);
        frame_.reset();
        input::Flush();
    }

    CControlUI* Find(const char* name) { return frame_->paint_manager().FindControl(name); }
    // Presses at the centre of the control's current position; the control must exist, or Find
    // returns null and this dereferences it.
    void Click(const char* name) { input::Click(*frame_, input::Center(Find(name)->GetPos())); }
    // Delivers window messages until `done` or 20 s.
    bool PumpUntil(const std::function<bool()>& done) {
        // 4000 rounds of a flush and a 5 ms sleep give the 20 s limit; done() is asked once more
        // after the loop so the answer reflects the last state delivered.
        for (int i = 0; i < 4000 && !done(); ++i) {
            input::Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    bool Closed() { return !frame_->IsWindow(); }
    void Snapshot(const std::string& name) {
        // Pictures are saved only when CORVEX_UNINSTALL_PNG_DIR is set; otherwise nothing is
        // written.
        if (const char* dir = getenv("CORVEX_UNINSTALL_PNG_DIR")) {
            input::SavePng(*frame_, std::string(dir) + "/" + name + ".png");
        }
    }
    // Page 0 confirms, 1 shows the run, 2 is the completion page; exactly one area shows for each,
    // and cancel_btn stays visible on all three, its text becoming the close label on page 2.
    void ExpectPage(int page) {
        EXPECT_EQ(frame_->page(), page);
        EXPECT_EQ(Find("ack_area")->IsVisible(), page == 0);
        EXPECT_EQ(Find("uninstall_area")->IsVisible(), page == 1);
        EXPECT_EQ(Find("done_area")->IsVisible(), page == 2);
        EXPECT_EQ(Find("next_btn")->IsVisible(), page == 0);
        EXPECT_EQ(Find("next_btn")->IsEnabled(), page == 0);
        EXPECT_TRUE(Find("cancel_btn")->IsVisible());
        EXPECT_EQ(Find("cancel_btn")->GetText(), page == 2 ? "关闭(C)" : "取消(C)");
    }

    ScriptedDialogs* dialogs_ = nullptr;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameTest, ConfirmationPageThenCancelClosesWithoutUninstalling) {
    ExpectPage(0);
    EXPECT_EQ(Find("title")->GetText(), "Corvex  卸载");
    EXPECT_EQ(Find("ack_uninstall")->GetText(), "确定要卸载“Corvex”程序？");
    EXPECT_EQ(Find("next_btn")->GetText(), "卸载(U)");
    EXPECT_EQ(Find("uninstall_progress")->GetText(), "0%");
    RECT rc{};
    GetWindowRect(*frame_, &rc);
    EXPECT_EQ(RectWidth(rc), 500);
    EXPECT_EQ(RectHeight(rc), 340);
    Snapshot("page0-confirm");
    // Counted before the click, so the check below proves that cancelling added no report.
    size_t reports = ReportDetails().size();
    Click("cancel_btn");
    ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
    ExpectProgramFilesIntact();
    EXPECT_EQ(ReportDetails().size(), reports);
    EXPECT_TRUE(dialogs_->records.empty());
}

TEST_F(MainFrameTest, CaptionStripDragsExceptOverButtonsAndTheIcon) {
    RECT win{};
    GetWindowRect(*frame_, &win);
    auto hit = [&](const char* name, int dy = 0) {
        POINT c = input::Center(Find(name)->GetPos());
        // Control positions are relative to the window, so the window's top-left is added to give
        // the screen point that WM_NCHITTEST expects.
        return frame_->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(win.left + c.x, win.top + c.y + dy));
    };
    EXPECT_EQ(hit("title"), HTCAPTION);
    EXPECT_EQ(hit("MainIconUI"), HTSYSMENU);
    EXPECT_EQ(hit("closebtn"), HTCLIENT);
    EXPECT_EQ(hit("minbtn"), HTCLIENT);
    EXPECT_EQ(hit("ack_uninstall"), HTCLIENT);
}

TEST_F(MainFrameTest, RunShowsProgressThenCompletionPage) {
    Gate gate;
    fs_.before_remove = [&](const std::string& path) {
        // Only the removal of Renewer is held, so the run stops partway, at 32%, while the test
        // inspects page 1.
        if (path == Inst("Renewer")) gate.Arrive();
    };
    Click("next_btn");
    ASSERT_TRUE(PumpUntil([&] { return gate.Arrived(); }));
    // The result is ignored: if the text never reaches 32%, the expectations below report it.
    PumpUntil([&] { return Find("uninstall_progress")->GetText() == "32%"; });
    ExpectPage(1);
    EXPECT_EQ(Find("uninstall_note")->GetText(), "删除文件</Renewer>……");
    EXPECT_EQ(static_cast<CProgressUI*>(Find("uninstall_progress"))->GetValue(), 32);
    Snapshot("page1-uninstalling");
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return frame_->page() == 2; }));
    ExpectPage(2);
    EXPECT_EQ(Find("uninstall_note")->GetText(), "");
    EXPECT_EQ(Find("uninstall_progress")->GetText(), "0%");
    Snapshot("page2-done");
    EXPECT_FALSE(std::filesystem::exists(Inst()));
    // 165 is the detail a complete run reports; the rows at the end pair 134 with an installation
    // left intact.
    EXPECT_EQ(ReportDetails().back(), 165);
    Click("cancel_btn");
    EXPECT_TRUE(PumpUntil([&] { return Closed(); }));
}

TEST_F(MainFrameTest, FailedRunOffersRetryThatRunsAgainInFull) {
    // Renewer fails to be removed once; the scripted Retry starts the run again, and this time it
    // succeeds, so the details end with the failed run's 134 followed by 165.
    fs_.fail_remove = "inst/Renewer";
    fs_.remove_failures = 1;
    dialogs_->answers = {IDRETRY};
    Click("next_btn");
    ASSERT_TRUE(PumpUntil([&] { return frame_->page() == 2; }));
    ASSERT_EQ(dialogs_->records.size(), 1u);
    const DialogRecord& r = dialogs_->records[0];
    EXPECT_EQ(r.owner, frame_->GetHWND());
    EXPECT_EQ(r.title, "卸载错误");
    EXPECT_EQ(r.flags, MB_RETRYCANCEL | MB_SYSTEMMODAL | MB_ICONERROR);
    // rfind at position 0 tests only that the text begins with this prefix.
    EXPECT_EQ(r.text.rfind("删除文件</Renewer>失败！\r\n\r\n点击【Retry】", 0), 0u) << r.text;
    std::vector<int> details = ReportDetails();
    ASSERT_GE(details.size(), 2u);
    EXPECT_EQ(details[details.size() - 2], 134);
    EXPECT_EQ(details.back(), 165);
}

TEST_F(MainFrameTest, FailedRunAndCancelClosesTheWindow) {
    fs_.fail_remove = "inst/Renewer";
    // Cancel in the retry message closes the window, and no further run is made.
    dialogs_->answers = {IDCANCEL};
    Click("next_btn");
    ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
    EXPECT_EQ(dialogs_->records.size(), 1u);
    ExpectProgramFilesIntact();
}

// Closing while the worker deletes: both buttons disable at once; the run is
// cancelled at its next check (before 60%) or finishes (after it); either
// way the window closes without the completion page or any message.
struct CloseDuringRun {
    const char* name;
    const char* blocked_in;  // the worker is held in the Remove of this file
    int detail;
    bool removed;
};

// Makes gtest print a row by its name, not as raw bytes.
void PrintTo(const CloseDuringRun& row, std::ostream* os) { *os << row.name; }

class CloseDuringRunTest : public MainFrameTest,
                           public ::testing::WithParamInterface<CloseDuringRun> {};

TEST_P(CloseDuringRunTest, ClosesOnceTheWorkerEnds) {
    Gate gate;
    const std::string blocked = Inst(GetParam().blocked_in);
    fs_.before_remove = [&](const std::string& path) {
        if (path == blocked) gate.Arrive();
    };
    Click("next_btn");
    ASSERT_TRUE(PumpUntil([&] { return gate.Arrived(); }));
    Click("closebtn");
    // Delivers the close click; the window cannot close yet, because the worker is still held in
    // the gate.
    input::Flush();
    EXPECT_FALSE(Closed());
    EXPECT_FALSE(Find("closebtn")->IsEnabled());
    EXPECT_FALSE(Find("cancel_btn")->IsEnabled());
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
    // Neither row reaches the completion page, even the one whose run finishes.
    EXPECT_NE(frame_->page(), 2);
    EXPECT_TRUE(dialogs_->records.empty());
    EXPECT_EQ(ReportDetails().back(), GetParam().detail);
    if (GetParam().removed) {
        EXPECT_FALSE(std::filesystem::exists(Inst()));
    } else {
        ExpectProgramFilesIntact();
    }
}

// Held at Corvex, the run is cancelled at its next check, leaving the files and reporting 134;
// held at Backup/Corvex, past 60%, it finishes, removes the installation and reports 165. Each
// test is named after its row.
INSTANTIATE_TEST_SUITE_P(Rows, CloseDuringRunTest,
                         ::testing::Values(CloseDuringRun{"WhileDeleting", "Corvex", 134, false},
                                           CloseDuringRun{"AfterSixtyPercent", "Backup/Corvex", 165,
                                                          true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace uninstall_test
