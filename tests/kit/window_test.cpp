/*
 * Tests the Win32-style window layer over Qt by driving windows built from fixture layouts.
 * Messages posted from other threads and control changes made on a worker queue up and take effect
 * only when in::Flush runs the UI thread's queue. Owner and owned windows are checked for
 * disabling, destruction and transient parents. Other tests cover dropped files, timers, the
 * message loop's quit code, the clipboard, scripted dialog answers and the size box hit test.
 */
#include <gtest/gtest.h>

#include <QWindow>
#include <thread>

#include "harness.h"
#include "kit/controls/menu.h"
#include "kit/controls/progress.h"
#include "kit/qt/input_driver.h"
#include "kit/qt/qt_window.h"

namespace DuiLib {
namespace {

using kittest::TestWindow;
namespace in = DuiLib::input;

TEST(WindowTest, PostsFromAnotherThreadArriveInOrderAndStaleHandlesAreRefused) {
    kittest::Setup();
    auto* w = new TestWindow("demo.xml");
    ASSERT_TRUE(w->Open());
    // The handle is captured by value, so the worker only posts and never touches the window
    // object.
    std::thread worker([h = w->GetHWND()] {
        for (int i = 0; i < 100; ++i) PostMessage(h, 1124, static_cast<WPARAM>(i), 0);
    });
    worker.join();
    in::Flush();
    // All 100 posts land only once Flush runs them, and they must keep the order the worker sent
    // them in.
    ASSERT_EQ(w->messages.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(w->messages[i].wParam, static_cast<WPARAM>(i));
    HWND h = w->GetHWND();
    PostMessage(h, 1124, 7, 0);  // queued, then the window goes
    DestroyWindow(h);
    delete w;
    // The handle outlives its window; posting to it must now be refused.
    EXPECT_FALSE(PostMessage(h, 1124, 8, 0));
    in::Flush();  // the queued one is dropped, not delivered to freed memory
}

TEST(WindowTest, DisabledOwnerIgnoresInputWhileItsDialogShows) {
    kittest::Setup();
    TestWindow owner("demo.xml");
    ASSERT_TRUE(owner.Open());
    TestWindow dialog("demo.xml");
    // Passing the owner makes this dialog an owned window of it, which the destroy check at the
    // end relies on.
    ASSERT_TRUE(dialog.Open(owner, WS_EX_TOOLWINDOW));
    EnableWindow(owner, false);
    // Both windows come from demo.xml, so the same point hits the close button in either of them.
    POINT close = in::Center(owner.Find<CControlUI>("closebtn")->GetPos());
    // The owner is disabled, so this click must record no note, while the same click on the dialog
    // records one.
    in::Click(owner, close);
    EXPECT_TRUE(owner.NotesOf("click").empty());
    in::Click(dialog, close);
    EXPECT_EQ(dialog.NotesOf("click").size(), 1u);
    EnableWindow(owner, true);
    in::Click(owner, close);
    EXPECT_EQ(owner.NotesOf("click").size(), 1u);
    // Destroying the owner takes the owned dialog with it.
    DestroyWindow(owner);
    EXPECT_TRUE(dialog.destroyed);
}

TEST(WindowTest, DroppedPathsArriveAsDropFiles) {
    kittest::Setup();
    struct DropWindow : TestWindow {
        using TestWindow::TestWindow;
        std::vector<std::string> dropped;
        LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
            if (msg == WM_DROPFILES) {
                // The paths are copied out while the handler runs; the DropFiles object behind
                // wParam is read only here.
                dropped = reinterpret_cast<DropFiles*>(wParam)->paths;
                return 0;
            }
            return TestWindow::HandleMessage(msg, wParam, lParam);
        }
    } w("demo.xml");
    ASSERT_TRUE(w.Open(nullptr, WS_EX_ACCEPTFILES));
    // The second path holds a space and must still arrive as one entry.
    in::Drop(w, {"/tmp/a.jpg", "/tmp/b c.txt"}, POINT{50, 100});
    EXPECT_EQ(w.dropped, (std::vector<std::string>{"/tmp/a.jpg", "/tmp/b c.txt"}));
}

TEST(WindowTest, TimersDeliverTheirIdAndCaptionAnswerIsTheWindows) {
    kittest::Setup();
    struct TimerWindow : TestWindow {
        using TestWindow::TestWindow;
        std::vector<WPARAM> ticks;
        LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
            if (msg == WM_TIMER) {
                ticks.push_back(wParam);
                // Killing the timer inside its own tick leaves exactly one recorded id, which
                // shows both that wParam carries the id and that the kill stops later ticks.
                KillTimer(this, wParam);
                return 0;
            }
            return TestWindow::HandleMessage(msg, wParam, lParam);
        }
    } w("demo.xml");
    ASSERT_TRUE(w.Open());
    SetTimer(w, 103345, 10);
    // At most 50 rounds of Flush and a 5 ms sleep, about 250 ms, for a 10 ms timer to fire.
    for (int i = 0; i < 50 && w.ticks.empty(); ++i) {
        in::Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(w.ticks, (std::vector<WPARAM>{103345}));
    // SendMessage returns the window's own answer to WM_NCHITTEST, here HTCLIENT for lParam 0.
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, 0), HTCLIENT);
}

TEST(WindowTest, MessageLoopRunsPostedMessagesAndEndsWithTheQuitCode) {
    kittest::Setup();
    struct QuitWindow : TestWindow {
        using TestWindow::TestWindow;
        LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
            // The base handler runs first so the message is recorded before the quit is posted.
            LRESULT r = TestWindow::HandleMessage(msg, wParam, lParam);
            // Message 1125 posts a quit carrying wParam, so MessageLoop returns 3 for the posted
            // 3.
            if (msg == 1125) PostQuitMessage(static_cast<int>(wParam));
            return r;
        }
    } w("demo.xml");
    ASSERT_TRUE(w.Open());
    std::thread([h = w.GetHWND()] { PostMessage(h, 1125, 3, 0); }).join();
    EXPECT_EQ(CPaintManagerUI::MessageLoop(), 3);
    // Only the posted message was recorded by the window's handler.
    ASSERT_EQ(w.messages.size(), 1u);
}

TEST(WindowTest, AWorkerWritingALabelAndAProgressBarChangesThemOnTheUiThread) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    auto* title = w.Find<CControlUI>("title");
    auto* progress = w.Find<CProgressUI>("progress");
    std::thread worker([&] {
        for (int i = 0; i <= 100; ++i) {
            // Both setters run on the worker; their effect is queued for the UI thread and shows
            // only after Flush.
            title->SetText("step " + std::to_string(i));
            progress->SetValue(i);
        }
    });
    worker.join();
    EXPECT_NE(title->GetText(), "step 100");  // not yet: queued for the UI thread
    in::Flush();
    EXPECT_EQ(title->GetText(), "step 100");
    EXPECT_EQ(progress->GetValue(), 100);
}

TEST(WindowTest, ClipboardKeepsText) {
    kittest::Setup();
    // Text mixing ASCII, a space and Chinese must come back unchanged.
    EXPECT_TRUE(SetClipboardText("p@ss 密码"));
    EXPECT_EQ(GetClipboardText(), "p@ss 密码");
}

TEST(WindowTest, ScriptedDialogsAnswerInOrderAndRecordEveryRequest) {
    auto& dialogs = kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    // Answers are used in order, IDNO for the first box and IDRETRY for the second; the MB_OK box,
    // with the queue used up, still gets IDOK.
    dialogs.answers = {IDNO, IDRETRY};
    // The scripted save dialog answers this path instead of showing a dialog.
    dialogs.saved = {"/tmp/MyPassword.txt"};
    EXPECT_EQ(MessageBox(w, "保险箱文件已存在，是否要覆盖", "Corvex", MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(MessageBox(w, "again", "Corvex", MB_RETRYCANCEL | MB_ICONERROR | MB_SYSTEMMODAL),
              IDRETRY);
    EXPECT_EQ(MessageBox(w, "done", "Corvex", MB_OK | MB_ICONINFORMATION), IDOK);
    FileDialogRequest save;
    save.owner = w;
    save.title = "导出密码条目";
    EXPECT_EQ(Dialogs()->SaveFile(save), "/tmp/MyPassword.txt");
    // Three message boxes and one save request make four records, in call order.
    ASSERT_EQ(dialogs.records.size(), 4u);
    EXPECT_EQ(dialogs.records[0].text, "保险箱文件已存在，是否要覆盖");
    EXPECT_EQ(dialogs.records[0].owner, w.GetHWND());
    EXPECT_EQ(dialogs.records[0].flags & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(dialogs.records[3].kind, DialogRecord::Kind::kSaveFile);
    EXPECT_EQ(dialogs.records[3].title, "导出密码条目");
}

// What a desktop needs to place owned windows: a dialog and a menu belong to
// their owner (a transient parent: over it, floated by tiling desktops); a
// layout whose smallest and largest sizes agree makes a fixed-size window,
// one with only a smallest size a window that may grow.
TEST(WindowTest, OwnedWindowsNameTheirOwnerAndFixedSizesAreTold) {
    kittest::Setup();
    TestWindow owner("demo.xml");
    ASSERT_TRUE(owner.Open());
    TestWindow dialog("fixed.xml");
    ASSERT_TRUE(dialog.Open(owner, WS_EX_TOOLWINDOW));
    CMenuWnd* menu = CMenuWnd::Show(owner, "menu.xml", POINT{10, 10});
    ASSERT_TRUE(menu);
    // Reaches the Qt widget behind a handle so the test can read its window handle and size
    // limits.
    auto widget = [](HWND h) { return static_cast<QtNativeWindow*>(h->Native())->widget(); };
    QWindow* ownerWindow = widget(owner)->windowHandle();
    for (HWND owned : {dialog.GetHWND(), menu->GetHWND()}) {
        ASSERT_TRUE(widget(owned)->windowHandle());
        EXPECT_EQ(widget(owned)->windowHandle()->transientParent(), ownerWindow);
    }
    // fixed.xml gives equal smallest and largest sizes, 200 by 120, so the window cannot be
    // resized.
    EXPECT_EQ(widget(dialog)->minimumSize(), QSize(200, 120));
    EXPECT_EQ(widget(dialog)->maximumSize(), QSize(200, 120));
    EXPECT_EQ(widget(owner)->minimumSize(), QSize(400, 300));
    // demo.xml gives only a smallest size, 400 by 300, so the largest width must exceed it.
    EXPECT_GT(widget(owner)->maximumSize().width(), 400);
    // The menu is closed and the queue flushed so it does not outlive the test's windows.
    menu->Close(IDCANCEL);
    in::Flush();
}

// A window that may grow answers its size box's edges and corners (the
// desktop resizes it from there, before the caption band); a fixed-size one
// keeps them client or caption.
TEST(WindowTest, TheSizeBoxResizesOnlyWindowsThatMayChangeSize) {
    kittest::Setup();
    TestWindow grow("grow.xml");
    ASSERT_TRUE(grow.Open());
    TestWindow fixed("fixed.xml");
    ASSERT_TRUE(fixed.Open());
    struct Case {
        POINT pt;
        LRESULT growing, fixedSize;
    } cases[] = {
        {{100, 0}, HTTOP, HTCAPTION},       {{0, 0}, HTTOPLEFT, HTCAPTION},
        {{199, 2}, HTTOPRIGHT, HTCAPTION},  {{0, 60}, HTLEFT, HTCLIENT},
        {{197, 60}, HTRIGHT, HTCLIENT},     {{100, 119}, HTBOTTOM, HTCLIENT},
        {{3, 117}, HTBOTTOMLEFT, HTCLIENT}, {{199, 119}, HTBOTTOMRIGHT, HTCLIENT},
        {{100, 10}, HTCAPTION, HTCAPTION},  {{100, 60}, HTCLIENT, HTCLIENT},
    };
    // Edge bands are at least 3 pixels deep, as (197,60) gives HTRIGHT and (3,117) HTBOTTOMLEFT,
    // but shallower than 10, since (100,10) is already caption. The fixed window turns the
    // top-edge points into caption and every other edge into client, so no point of it starts a
    // resize.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pt.x) + "," + std::to_string(c.pt.y));
        EXPECT_EQ(grow.pm.CaptionHitTest(c.pt), c.growing);
        EXPECT_EQ(fixed.pm.CaptionHitTest(c.pt), c.fixedSize);
    }
}

}  // namespace
}  // namespace DuiLib
