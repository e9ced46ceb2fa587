// The progress window and the change-password dialog: what a job shows,
// its outcomes, cancelling and closing while it runs, password changes
// checked on disk, and preview copies.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kit/qt/input_driver.h"
#include "kit/window.h"
#include "kit/controls/edit.h"
#include "platform/process.h"
#include "ui/desktop_opener.h"
#include "ui/previews.h"
#include "ui/texts.h"
#include "vault/format_size.h"
#include "vault/vault.h"
#include "window_fixture.h"

namespace apptest {
namespace {

using namespace DuiLib;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class JobsWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        WriteFile(P("key.png"), 3000);
        MakeVault(P("v.kdx"), "secret1", P("key.png"));
        ASSERT_TRUE(app_->vault.Attach(P("v.kdx")));
        OpenWindows();
        TypeInto("editPasswordLogin", "secret1");
        Click("btnUnlockLogin");
        ASSERT_EQ(Page(), "library");
    }
    ui::CProcessWnd& progress() { return *main().processWnd(); }
    CControlUI* InProgress(const char* name) { return progress().pm().FindControl(name); }
    CControlUI* InDialog(const char* name) { return app_->modifyPwdWnd->pm().FindControl(name); }
    void TypeInDialog(const char* name, const std::string& text) {
        Click(app_->modifyPwdWnd, InDialog(name));
        input::Type(app_->modifyPwdWnd, text);
        Flush();
    }
    // Adds files through the main window (answering No to deleting sources).
    void Add(std::vector<std::string> paths) {
        dialogs_->answers = {IDNO};
        main().files().StartAddFiles(std::move(paths));
        WaitForJob();
    }
    // Exports the first two rows of `list` into `folder` with the export button.
    void ExportFirstTwoRows(CTrackListUI* list, const std::string& folder) {
        std::filesystem::create_directories(folder);
        list->SelectItem(0);
        list->SelectMultiItem(1);
        dialogs_->folders = {folder};
        Click("btnExportFile");
        WaitForJob();
    }
    // The vault on disk, opened with `password`.
    bool OpensWith(const std::string& password) {
        LetGoOfVault();
        vault::Vault v;
        return v.Attach(P("v.kdx")) && v.VerifyPassword(password) && v.Load();
    }
};

TEST_F(JobsWindowTest, StepShowsPercentBarCountsAndSpeed) {
    vault::JobProgress& p = app_->progress;
    p.Clear();
    progress().Show(vault::JOB_ADD);
    progress().OnJobProgress(vault::JOB_BEGIN, 0);
    EXPECT_EQ(InProgress("labelTitle")->GetText(), "正在计算添加的文件信息");
    EXPECT_EQ(InProgress("labelProgress")->GetText(), "0%");
    EXPECT_EQ(InProgress("labelProgress")->GetBkImage(), "");
    p.totalFiles = 3;
    p.totalChunks = 100;
    p.chunksDone = 37;
    p.filesDone = 1;
    p.bytesDone = 2 * 1048576 + 1;
    p.totalBytes = 5LL * 1073741824;
    p.elapsedMs = 0;
    progress().OnJobProgress(vault::JOB_STEP, 0);
    EXPECT_EQ(InProgress("labelTitle")->GetText(), "正在将 3 个文件存入保险箱");
    EXPECT_EQ(InProgress("labelProgress")->GetText(), "37%");
    EXPECT_EQ(InProgress("labelProgress")->GetBkImage(),
              "file='process.png' source='0,0,151,24' dest='1,1,152,25'");
    EXPECT_EQ(InProgress("labelInfo")->GetText(), "1/3 个文件 2 MB/5.00 GB 速度: 158 MB/s");
    p.totalChunks = 0;
    progress().OnJobProgress(vault::JOB_STEP, 0);
    EXPECT_EQ(InProgress("labelProgress")->GetText(), "100%");
    EXPECT_EQ(InProgress("labelProgress")->GetBkImage(),
              "file='process.png' source='0,0,410,24' dest='1,1,411,25'");
    progress().CloseProgress();
    EXPECT_FALSE(IsWindowVisible(&progress()));
}

TEST_F(JobsWindowTest, AddAndExportReportTheirOutcome) {
    WriteFile(P("a.txt"), 40000, 'a');
    WriteFile(P("b.bin"), 1, 'b');
    Add({P("a.txt"), P("b.bin")});
    EXPECT_EQ(LastMessage()->text, "已将 2 个文件安全存入保险箱");
    EXPECT_EQ(LastMessage()->owner, &main());
    auto* list = static_cast<CTrackListUI*>(Find("listFiles"));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Find("labelStatusBar")->GetText(), "共 2 条目, 2 个文件 (39.06 KB)");

    ExportFirstTwoRows(list, P("out"));
    EXPECT_EQ(LastMessage()->text, "已成功导出 2 个文件到\r\n " + P("out") + "，请妥善保管。");
    EXPECT_EQ(Slurp(P("out/a.txt")), Slurp(P("a.txt")));
    EXPECT_EQ(Slurp(P("out/b.bin")), Slurp(P("b.bin")));
}

// The file library's menu command "整理保险箱": the status line shows the
// space a removed file left, the compaction gives it back (checked on disk)
// and the list shows the files again; a second one has nothing to do.
TEST_F(JobsWindowTest, CompactGivesBackTheSpaceOfRemovedFiles) {
    WriteFile(P("a.txt"), 40000, 'a');
    WriteFile(P("b.bin"), 300000, 'b');
    WriteFile(P("c.txt"), 1000, 'c');
    Add({P("a.txt"), P("b.bin"), P("c.txt")});
    main().files().Show();
    auto* list = static_cast<CTrackListUI*>(Find("listFiles"));
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(Find("labelStatusBar")->GetText(), "共 2 条目, 3 个文件 (333.01 KB)");
    list->SelectItem(1, false, true);
    dialogs_->answers = {IDOK};
    Click("btnDeleteFile");
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Find("labelStatusBar")->GetText(), "共 2 条目, 2 个文件 (40.04 KB), 可回收 292.97 KB");
    const auto length = std::filesystem::file_size(P("v.kdx"));

    list->SelectItem(0, false, true);
    ClearMessages();
    main().OnMenuCommand("menuCompact");
    WaitForJob();
    EXPECT_EQ(std::filesystem::file_size(P("v.kdx")), length - 300000);
    EXPECT_EQ(LastMessage()->text, "整理保险箱完成，保险箱文件现在为 " +
                                       vault::FormatSize(static_cast<int64_t>(length - 300000)) + "。");
    EXPECT_TRUE(IsWindowEnabled(&main()));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Find("labelStatusBar")->GetText(), "共 2 条目, 2 个文件 (40.04 KB)");
    // The rows show the new records: an export from them writes the files.
    ExportFirstTwoRows(list, P("out"));
    EXPECT_EQ(Slurp(P("out/a.txt")), Slurp(P("a.txt")));
    EXPECT_EQ(Slurp(P("out/c.txt")), Slurp(P("c.txt")));

    list->SelectItem(0, false, true);
    ClearMessages();
    main().OnMenuCommand("menuCompact");
    EXPECT_EQ(LastMessage()->text, "保险箱没有可回收的空间");
    EXPECT_TRUE(OpensWith("secret1"));
}

TEST_F(JobsWindowTest, CancelDuringAnAddLeavesAConsistentVault) {
    WriteFile(P("big.bin"), 1);
    std::filesystem::resize_file(P("big.bin"), 0);
    std::filesystem::resize_file(P("big.bin"), 1u << 30);  // sparse: a long job, no disk used
    dialogs_->answers = {IDNO};
    main().files().StartAddFiles({P("big.bin")});
    ASSERT_TRUE(IsWindowVisible(&progress()));
    ClearMessages();
    Flush();  // lays the window out
    Click(&progress(), InProgress("btnCancel"));
    EXPECT_FALSE(IsWindowVisible(&progress()));
    Flush();
    EXPECT_TRUE(Messages().empty()) << Messages().front();  // nothing finished, nothing said
    EXPECT_TRUE(OpensWith("secret1"));
}

// A running job postpones a lock until it ends; moving the mouse over the
// window meanwhile calls off an idle lock (someone is there), never the
// desktop's.
TEST_F(JobsWindowTest, ARunningJobPostponesTheLockUntilItEnds) {
    WriteFile(P("big.bin"), 1);
    std::filesystem::resize_file(P("big.bin"), 1u << 30);
    struct Case {
        const char* name;
        bool desktop, input, locks;
    } cases[] = {
        {"idle", false, false, true},
        {"idle, then input", false, true, false},
        {"desktop, then input", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->answers = {IDNO};
        main().files().StartAddFiles({P("big.bin")});
        ASSERT_TRUE(main().JobRunning());
        Flush();
        main().SetLockAfter(c.desktop ? 0 : 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(c.desktop ? main().RequestLock() : main().LockIfIdle());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Flush();
        EXPECT_EQ(Page(), "library");  // the job goes on
        if (c.input) input::Move(&main(), POINT{20, 20});
        // Ended without a touch (a click on Cancel is someone there too).
        app_->jobs.Cancel();
        app_->jobs.Wait();
        for (int i = 0; i < 10 && main().JobRunning(); ++i) Flush();
        EXPECT_FALSE(main().JobRunning());
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Flush();
        }
        main().SetLockAfter(0);
        EXPECT_EQ(Page(), c.locks ? "unlock" : "library");
        if (Page() == "unlock") {
            TypeInto("editPasswordLogin", "secret1");
            Click("btnUnlockLogin");
        }
        ASSERT_EQ(Page(), "library");
    }
}

// The progress window opens over the main window, wherever that is. Closing
// while the job runs asks first: Cancel keeps both running, OK stops the job
// and closes.
TEST_F(JobsWindowTest, ClosingDuringAJobAsksThenStopsItFirst) {
    WriteFile(P("big.bin"), 1);
    std::filesystem::resize_file(P("big.bin"), 1u << 30);
    ui::CMainWnd* main = app_->mainWnd;
    MoveWindow(main, 300, 200, 900, 600);
    dialogs_->answers = {IDNO};
    main->files().StartAddFiles({P("big.bin")});
    RECT frame, box;
    ASSERT_TRUE(GetWindowRect(main, &frame) && GetWindowRect(&progress(), &box));
    EXPECT_EQ((box.left + box.right) / 2, (frame.left + frame.right) / 2);
    EXPECT_EQ((box.top + box.bottom) / 2, (frame.top + frame.bottom) / 2);

    dialogs_->answers = {IDCANCEL};
    main->SendMessage(WM_CLOSE);
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->text, "文件操作正在进行，要取消它并退出吗？");
    EXPECT_EQ(LastMessage()->flags & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(LastMessage()->flags & MB_DEFMASK, MB_DEFBUTTON2);
    EXPECT_EQ(app_->mainWnd, main);
    dialogs_->answers = {IDOK};
    main->SendMessage(WM_CLOSE);
    EXPECT_EQ(app_->mainWnd, nullptr);
    EXPECT_FALSE(app_->jobs.Busy());
    delete main;
    EXPECT_TRUE(OpensWith("secret1"));
}

// The progress window is one of the program's dialogs: it counts as open
// while it shows, Escape and the desktop's close request stop the job like
// Cancel, and destroying the window only forgets it.
TEST_F(JobsWindowTest, TheProgressWindowIsADialogThatEscapeAndCloseStop) {
    WriteFile(P("big.bin"), 1);
    std::filesystem::resize_file(P("big.bin"), 1u << 30);
    EXPECT_FALSE(ui::AnyDialogOpen());
    dialogs_->answers = {IDNO};
    main().files().StartAddFiles({P("big.bin")});
    ASSERT_TRUE(IsWindowVisible(&progress()));
    EXPECT_TRUE(ui::AnyDialogOpen());
    input::Key(&progress(), VK_ESCAPE);
    Flush();
    EXPECT_FALSE(IsWindowVisible(&progress()));
    EXPECT_FALSE(app_->jobs.Busy());
    EXPECT_FALSE(ui::AnyDialogOpen());
    dialogs_->answers = {IDNO};
    main().files().StartAddFiles({P("big.bin")});
    ASSERT_TRUE(IsWindowVisible(&progress()));
    progress().SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindowVisible(&progress()));
    EXPECT_FALSE(app_->jobs.Busy());
    Flush();

    // Destroyed while a job runs: the job is stopped, not left reporting to it.
    dialogs_->answers = {IDNO};
    main().files().StartAddFiles({P("big.bin")});
    ASSERT_TRUE(app_->jobs.Busy());
    DestroyWindow(&progress());
    Flush();
    EXPECT_FALSE(app_->jobs.Busy());
    EXPECT_EQ(main().processWnd(), nullptr);
    ASSERT_NE(app_->mainWnd, nullptr);
    EXPECT_FALSE(main().JobRunning());
    Click("btnModifyPassword");  // the frame still answers
    EXPECT_TRUE(IsWindowVisible(app_->modifyPwdWnd));
}

TEST_F(JobsWindowTest, ChangePasswordWithAndWithoutUnlockFile) {
    WriteFile(P("f.txt"), 50000);
    Add({P("f.txt")});
    WriteFile(P("newkey.jpg"), 4000, 'k');

    Click("btnModifyPassword");
    ASSERT_TRUE(IsWindowVisible(app_->modifyPwdWnd));
    EXPECT_FALSE(IsWindowEnabled(&main()));
    TypeInDialog("editPassword", "short");
    TypeInDialog("editPasswordRe", "short");
    ClearMessages();
    Click(app_->modifyPwdWnd, InDialog("btnModifyPwd"));
    EXPECT_EQ(LastMessage()->text, "为了您的保险箱安全\r\n密码长度不能小于6位，请重新输入");
    EXPECT_EQ(LastMessage()->owner, app_->modifyPwdWnd);
    InDialog("editPassword")->SetText("");
    InDialog("editPasswordRe")->SetText("");
    TypeInDialog("editPassword", "newpass1");
    TypeInDialog("editPasswordRe", "newpass1");
    InDialog("editFileKey")->SetText(P("newkey.jpg"));
    Click(app_->modifyPwdWnd, InDialog("btnModifyPwd"));
    WaitForJob();
    EXPECT_EQ(LastMessage()->text, "修改密码成功。");
    EXPECT_EQ(LastMessage()->owner, &progress());
    EXPECT_FALSE(IsWindowVisible(app_->modifyPwdWnd));
    EXPECT_TRUE(IsWindowEnabled(&main()));
    LetGoOfVault();
    {
        vault::Vault v;
        ASSERT_TRUE(v.Attach(P("v.kdx")));
        EXPECT_FALSE(v.VerifyPassword("secret1"));
        EXPECT_TRUE(v.VerifyUnlockFile(P("newkey.jpg")));
        EXPECT_TRUE(v.VerifyPassword("newpass1"));
        ASSERT_TRUE(v.Load());
    }
    ASSERT_TRUE(app_->vault.Attach(P("v.kdx")));
    ASSERT_TRUE(app_->vault.VerifyPassword("newpass1"));
    ASSERT_TRUE(app_->vault.Load());
    main().ShowLibraryPage(true);

    // Again, without an unlock file: the dialog says the vault has one and
    // asks before removing it; keeping it (the default) changes nothing.
    Click("btnModifyPassword");
    EXPECT_EQ(InDialog("editPassword")->GetText(), "");
    EXPECT_EQ(static_cast<CEditUI*>(InDialog("editFileKey"))->GetPromptText(), ui::texts::kHasUnlockFile);
    TypeInDialog("editPassword", "third-pass");
    TypeInDialog("editPasswordRe", "third-pass");
    ClearMessages();
    dialogs_->answers = {IDNO};
    Click(app_->modifyPwdWnd, InDialog("btnModifyPwd"));
    WaitForJob();
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->text, ui::texts::kAskRemoveUnlockFile);
    EXPECT_TRUE(IsWindowVisible(app_->modifyPwdWnd));
    EXPECT_EQ(InDialog("editPassword")->GetText(), "third-pass");
    EXPECT_TRUE(app_->vault.HasUnlockFile());  // no change was started
    // Yes: the new password alone, and the old unlock file no longer opens it.
    dialogs_->answers = {IDYES};
    Click(app_->modifyPwdWnd, InDialog("btnModifyPwd"));
    WaitForJob();
    EXPECT_EQ(LastMessage()->text, "修改密码成功。");
    LetGoOfVault();
    vault::Vault v;
    ASSERT_TRUE(v.Attach(P("v.kdx")));
    EXPECT_FALSE(v.HasUnlockFile());
    EXPECT_TRUE(v.VerifyPassword("third-pass"));
}

// Cancelling a password change while it runs is a cancel, not a failure:
// said so, and the vault still opens with the old password.
TEST_F(JobsWindowTest, CancelledPasswordChangeSaysSoAndKeepsTheVault) {
    WriteFile(P("big.bin"), 1);
    std::filesystem::resize_file(P("big.bin"), 64u << 20);  // a re-key long enough to cancel
    Add({P("big.bin")});
    Click("btnModifyPassword");
    TypeInDialog("editPassword", "newpass1");
    TypeInDialog("editPasswordRe", "newpass1");
    dialogs_->answers = {IDYES};  // the vault's unlock file may go with the change
    Click(app_->modifyPwdWnd, InDialog("btnModifyPwd"));
    ASSERT_TRUE(IsWindowVisible(&progress()));
    ClearMessages();
    Click(&progress(), InProgress("btnCancel"));
    WaitForJob();
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->text, "已取消修改密码，保险箱保持原样。");
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(IsWindowEnabled(&main()));
    EXPECT_TRUE(OpensWith("secret1"));
}

// An export into a folder that refuses new files names the file and the
// cause in the user's words: no hidden temporary name, no system text.
TEST_F(JobsWindowTest, ExportIntoAnUnwritableFolderNamesTheCause) {
    const std::string folder = UnwritableFolder();
    if (folder.empty()) GTEST_SKIP() << "no folder here refuses new files";
    WriteFile(P("a.txt"), 1000);
    Add({P("a.txt")});
    static_cast<CTrackListUI*>(Find("listFiles"))->SelectItem(0);
    dialogs_->folders = {folder};
    ClearMessages();
    Click("btnExportFile");
    WaitForJob();
    EXPECT_EQ(Messages(), std::vector<std::string>{"以下文件没有完成:\r\na.txt：没有权限写入文件夹“" +
                                                   folder + "”"});
}

// Runs the desktop opener's timer until every opener started has ended.
void WaitForOpeners(ui::AppContext& app) {
    for (int i = 0; i < 1000 && app.desktopOpener.running() > 0; ++i) {
        input::Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    input::Flush();
}

// What the opener's exit status tells the user: nothing when it handed the
// target over; that no program is set for it (3, 4); that it could not be
// opened otherwise. A file is named by its own name, not its copy's folder.
TEST_F(JobsWindowTest, OpenerExitStatusIsToldWithTheTargetsName) {
    struct Case {
        int exitCode;
        std::string target, message;
    } cases[] = {
        {0, "/tmp/corvex-preview-1-ab/doc.pdf", ""},
        {3, "/tmp/corvex-preview-1-ab/doc.pdf", "没有设置用来打开“doc.pdf”的程序"},
        {4, "https://example.com/a", "没有设置用来打开“https://example.com/a”的程序"},
        {1, "/tmp/corvex-preview-1-ab/doc.pdf", "无法打开“doc.pdf”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        app_->desktopOpener = ui::DesktopOpener([&c](const std::string&, int* pid) {
            return platform::StartChild({"/bin/sh", "-c", "exit " + std::to_string(c.exitCode)}, pid);
        });
        ClearMessages();
        ASSERT_TRUE(app_->desktopOpener.Open(&main(), c.target).ok());
        WaitForOpeners(*app_);
        EXPECT_EQ(app_->desktopOpener.running(), 0u);
        EXPECT_EQ(Messages(), c.message.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.message});
    }
}

// The whole way with the program's own opener: xdg-open (here a script on
// PATH) gets the preview copy and finds no program for it; the user is told,
// with the stored file's name.
TEST_F(JobsWindowTest, PreviewWithNoProgramForItSaysSo) {
    std::filesystem::create_directories(P("bin"));
    std::ofstream(P("bin/xdg-open")) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << P("asked.txt")
                                     << "'\nexit 3\n";
    std::filesystem::permissions(P("bin/xdg-open"), std::filesystem::perms(0755));
    struct KeepPath {
        std::string old = getenv("PATH") ? getenv("PATH") : "";
        ~KeepPath() { setenv("PATH", old.c_str(), 1); }
    } keepPath;
    setenv("PATH", (P("bin") + ":" + keepPath.old).c_str(), 1);
    ui::UseDesktopOpener(*app_);
    WriteFile(P("doc.pdf"), 20000);
    Add({P("doc.pdf")});
    static_cast<CTrackListUI*>(Find("listFiles"))->SelectItem(0);
    ClearMessages();
    ASSERT_TRUE(main().files().PreviewFile());
    WaitForJob();
    WaitForOpeners(*app_);
    EXPECT_EQ(Messages(), std::vector<std::string>{"没有设置用来打开“doc.pdf”的程序"});
    const std::string asked = Slurp(P("asked.txt"));
    EXPECT_EQ(std::filesystem::path(asked).filename(), "doc.pdf");
    EXPECT_EQ(Slurp(asked), Slurp(P("doc.pdf")));
}

TEST_F(JobsWindowTest, PreviewCopiesGoWhenTheVaultLocks) {
    WriteFile(P("doc.pdf"), 20000);
    Add({P("doc.pdf")});
    auto* list = static_cast<CTrackListUI*>(Find("listFiles"));
    ASSERT_EQ(list->GetCount(), 1);
    list->SelectItem(0);
    ClearMessages();
    ASSERT_TRUE(main().files().PreviewFile());
    WaitForJob();
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(Slurp(opened_[0]), Slurp(P("doc.pdf")));
    std::string folder = std::filesystem::path(opened_[0]).parent_path().string();
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    main().LockVault();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(JobsWindowTest, StartRemovesOnlyPreviewsOfDeadRuns) {
    std::string tmp = P("tmp");
    std::string dead = tmp + "/corvex-preview-999999999-abc";  // no such process
    std::string live = tmp + "/corvex-preview-" + std::to_string(getppid()) + "-abc";
    std::string other = tmp + "/corvex-preview-notes";
    for (const std::string& d : {dead, live, other}) {
        std::filesystem::create_directories(d);
        WriteFile(d + "/left.txt", 10);
    }
    ui::RemoveStalePreviews(tmp + "/");
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(other));
}

}  // namespace
}  // namespace apptest
