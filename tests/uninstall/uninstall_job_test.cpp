// The uninstall sequence on a real installation in a temporary folder: what
// it shows, what it removes, what it puts back, and what it reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "uninstall_fixture.h"

// Passed to posix_spawn so that children inherit this process's environment.
extern char** environ;

namespace uninstall_test {
namespace {

namespace fs = std::filesystem;
using uninstall::UninstallJob;

// One full run. Afterwards the directory is gone, every installer entry is gone, and exactly one
// report with detail 165 was sent.
TEST_F(InstallationTest, CompleteRunRemovesTheInstallationAndReports165) {
    UninstallJob job;
    PrepareJob(&job);
    // Counted first, because the service is shared by the whole suite.
    size_t reports = ReportDetails().size();
    // It returns 1 here, where reporting is on. ReportsOffInTheSettingsSendsNoReport sees 0 with
    // reporting off.
    EXPECT_EQ(uninstall::RunUninstall(&job), 1);
    EXPECT_EQ(job.result, uninstall::kFinished);
    EXPECT_EQ(job.error, 0);
    // The exact order of steps, texts and progress values is pinned. All five program files are
    // named, including Corvex.dat, which SetUp never writes. Any change to a step, a wording or a
    // percentage fails this check.
    const std::vector<std::string> expected = {
        "status 创建程序备份目录……",
        "progress 2 2%",
        "status 备份程</Corvex>……",
        "progress 2 4%",
        "status 备份程</Renewer>……",
        "progress 4 6%",
        "status 备份程</Uninstall>……",
        "progress 6 8%",
        "status 备份程</Corvex.ini>……",
        "progress 8 10%",
        "status 备份程</Corvex.dat>……",
        "progress 10 12%",
        "status 删除快捷方式……",
        "status 删除文件</Corvex>……",
        "progress 32 32%",
        "status 删除文件</Renewer>……",
        "progress 34 34%",
        "status 删除文件</Uninstall>……",
        "progress 36 36%",
        "status 删除文件</Corvex.ini>……",
        "progress 38 38%",
        "status 删除文件</Corvex.dat>……",
        "progress 40 40%",
        "progress 60 60%",
        "status 删除备份文件……",
        "progress 80 80%",
        "status 清除注册信息……",
        "progress 90 90%",
        "status 将程序从防火墙删除……",
        "status 报告删除……",
        "progress 100 100%",
    };
    EXPECT_EQ(display_.lines, expected);
    // The directory is removed only because the run emptied it.
    EXPECT_FALSE(Exists(Inst())) << "the emptied installation directory is removed";
    ExpectDesktopEntriesGone(true);
    // The menu and maker folders keep what the user put there; the folders
    // the installer made and left empty go.
    std::vector<std::string> left;
    // What stays in the menu folder is the user's file and the link to the user's folder; the
    // link's target is checked by ExpectDesktopEntriesGone.
    for (const auto& e : fs::directory_iterator(locations_.menu_dir)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"left-by-hand.txt", "link"}));
    EXPECT_EQ(ReadAll(locations_.maker_dir + "/state"), "x");
    // Folders listed as "made" in the manifest go once they are empty.
    EXPECT_FALSE(Exists(Root("data/icons")));
    EXPECT_FALSE(Exists(Root("data/mime/packages")));
    EXPECT_FALSE(Exists(locations_.autostart_entry));
    EXPECT_FALSE(Exists(locations_.manifest));
    // Listed with a "file" line, but it is a folder, so it stays.
    EXPECT_TRUE(Exists(Root("elsewhere")));  // listed in the manifest, but a folder
    std::vector<int> details = ReportDetails();
    ASSERT_EQ(details.size(), reports + 1);
    EXPECT_EQ(details.back(), 165);
}

// Outside the installation directory only the installer's own files go, each
// from its fixed place and only while it holds what the installer wrote; the
// manifest narrows that set and never widens it.
TEST_F(InstallationTest, OnlyTheInstallersOwnUnchangedFilesGo) {
    // User files that the manifest will wrongly list. The run must leave them alone.
    const std::string vault = Root("Documents/MyCoffer.kdx");
    const std::string bashrc = Root(".bashrc");
    fs::create_directories(Root("Documents"));
    service_test::WriteFile(Root("Documents/x"), "");
    service_test::WriteFile(vault, "vault bytes");
    service_test::WriteFile(bashrc, "export PATH");
    const std::string icon = Root("data/icons/hicolor/scalable/apps/corvex.svg");
    const std::string mime = Root("data/mime/packages/corvex-kdx.xml");
    const std::string desktop = Root("Desktop/Corvex.desktop");
    const std::string menu = locations_.menu_dir + "/Corvex.desktop";
    const std::string menu_uninstall = locations_.menu_dir + "/卸载Corvex.desktop";
    // The user edited the desktop entry; the icon is another installation's.
    service_test::WriteFile(desktop, ReadAll(desktop) + "NoDisplay=true\n");
    service_test::WriteFile(icon, ReadAll(icon) + " ");
    // Lines added to the manifest name the user's files and a folder of theirs;
    // the MIME file's line is taken out.
    std::string manifest = ReadAll(locations_.manifest);
    // The length removed is "file " (5 characters), the path, and the newline (1). A path of 40
    // characters therefore drops 46. If the line were missing, find would return npos and replace
    // would throw.
    manifest.replace(manifest.find("file " + mime + "\n"), mime.size() + 6, "");
    // Besides the vault and .bashrc, a "made" line now names the user's Documents folder, which
    // still holds "x".
    service_test::WriteFile(locations_.manifest, manifest + "file " + vault + "\nfile " + bashrc +
                                                     "\nmade " + Root("Documents") + "\n");
    UninstallJob job;
    PrepareJob(&job);
    uninstall::RunUninstall(&job);
    EXPECT_EQ(job.result, uninstall::kFinished);
    EXPECT_EQ(ReadAll(vault), "vault bytes");
    EXPECT_EQ(ReadAll(bashrc), "export PATH");
    EXPECT_TRUE(Exists(Root("Documents/x")));
    EXPECT_TRUE(Exists(desktop)) << "edited by the user";
    EXPECT_TRUE(Exists(icon)) << "not what this installer wrote";
    EXPECT_TRUE(Exists(mime)) << "not in the manifest";
    // The two menu entries were not changed, so they go.
    EXPECT_FALSE(Exists(menu));
    EXPECT_FALSE(Exists(menu_uninstall));
}

// Without a manifest the uninstaller still checks its fixed list, and deletes each entry only if
// its content matches.
TEST_F(InstallationTest, WithoutAManifestTheFixedSetStillGoesByContent) {
    fs::remove(locations_.manifest);
    const std::string other = Root("Desktop/Corvex.desktop");
    // Another installation's entry at the same place stays.
    uninstall::DesktopLocations l = locations_;
    // The third file InstallerFiles lists for an installation at Root("other"). It sits at the
    // same place but holds different content.
    std::string foreign = uninstall::InstallerFiles(l, Root("other"))[2].content;
    service_test::WriteFile(other, foreign);
    // So does an autostart entry that starts some other program.
    service_test::WriteFile(locations_.autostart_entry,
                            "[Desktop Entry]\nExec=" + uninstall::DesktopExecArgument(Inst("Corvex")) +
                                "x\n");
    UninstallJob job;
    PrepareJob(&job);
    uninstall::RunUninstall(&job);
    EXPECT_EQ(job.result, uninstall::kFinished);
    EXPECT_EQ(ReadAll(other), foreign);
    EXPECT_TRUE(Exists(locations_.autostart_entry));
    EXPECT_FALSE(Exists(locations_.menu_dir + "/Corvex.desktop"));
    EXPECT_FALSE(Exists(Root("data/mime/packages/corvex-kdx.xml")));
    // Without a manifest there is no "made" line for this folder, so it is kept even though it is
    // empty.
    EXPECT_TRUE(Exists(Root("data/mime/packages"))) << "no manifest says the installer made it";
}

// A program folder inside the uninstaller's own folders: a vault kept there survives.
TEST_F(InstallationTest, AVaultInTheMenuOrMakerFolderSurvives) {
    // Each pass uses one of the uninstaller's own per-user folders as the installation directory.
    for (const std::string& folder : {locations_.menu_dir, locations_.maker_dir}) {
        SCOPED_TRACE(folder);
        for (const char* name : {"Corvex", "Uninstall"}) {
            service_test::WriteFile(folder + "/" + name, "program");
        }
        service_test::WriteFile(folder + "/MyCoffer.kdx", "vault bytes");
        UninstallJob job;
        PrepareJob(&job);
        // Set after PrepareJob, so that only the installation directory changes.
        job.install_dir = folder;
        uninstall::RunUninstall(&job);
        EXPECT_EQ(job.result, uninstall::kFinished);
        EXPECT_EQ(ReadAll(folder + "/MyCoffer.kdx"), "vault bytes");
        // The program file in that folder does go.
        EXPECT_FALSE(Exists(folder + "/Corvex"));
    }
}

// Failed and cancelled runs: nothing of the program is lost, the backup is
// gone, and the report and the retry message say what happened.
struct FailedRun {
    // Each row names a test case, configures the failure or cancellation to inject, and gives the
    // expected result, error, report detail and whether the desktop entries end up gone. It also
    // gives the first line of the retry message.
    const char* name;
    // Applied to fs_ before the run. It is empty for cancelled rows.
    std::function<void(FaultyFileSystem&)> fault;
    // Compared against the whole recorded line, "status …" or "progress …".
    const char* cancel_at;  // cancel when the worker shows this line
    int result;
    int error;
    int detail;
    bool entries_gone;
    const char* message_first_line;
};

// gtest uses this to print a row by its name instead of by its raw bytes.
void PrintTo(const FailedRun& row, std::ostream* os) { *os << row.name; }

class FailedRunTest : public InstallationTest, public ::testing::WithParamInterface<FailedRun> {};

TEST_P(FailedRunTest, RestoresAndReports) {
    const FailedRun& row = GetParam();
    UninstallJob job;
    PrepareJob(&job);
    // Set before the run, so even the first file system call can fail.
    if (row.fault) row.fault(fs_);
    if (row.cancel_at) {
        // The hook is called from the display calls the run makes. Setting the flag the moment a
        // line is shown cancels at a known step.
        display_.hook = [&](const std::string& line) {
            if (line == row.cancel_at) job.cancel_requested = true;
        };
    }
    // Counted before the run. Every row, even a cancelled one, adds exactly one report.
    size_t reports = ReportDetails().size();
    uninstall::RunUninstall(&job);
    EXPECT_EQ(job.result, row.result);
    EXPECT_EQ(job.error, row.error);
    std::vector<int> details = ReportDetails();
    ASSERT_EQ(details.size(), reports + 1);
    EXPECT_EQ(details.back(), row.detail);
    // A row that still finishes leaves no installation to check. The rest of the checks only apply
    // to runs that put files back.
    if (row.result == uninstall::kFinished) {
        EXPECT_FALSE(Exists(Inst()));
        return;
    }
    ExpectProgramFilesIntact();
    ExpectDesktopEntriesGone(row.entries_gone);
    // Kept so that a later run can again narrow its deletions to what the manifest lists.
    EXPECT_TRUE(Exists(locations_.manifest)) << "a retry still finds the manifest";
    // The row's first line is followed by a blank line and two lines about Retry and Cancel, all
    // ending in CRLF.
    std::string message = uninstall::RetryMessage(job.result, job.error);
    EXPECT_EQ(message, std::string(row.message_first_line) +
                           "\r\n\r\n点击【Retry】---重新尝试卸载“Corvex”。"
                           "\r\n点击【Cancel】---退出本卸载程序。\r\n");
}

// Backup-phase failures expect result 2 and detail 133, with entries still present. Deletion-phase
// failures expect 3 and 134, with entries gone. A cancel during backup gets the same message as a
// missing backup folder. A cancel once 60% is shown still finishes, with detail 165.
INSTANTIATE_TEST_SUITE_P(
    Rows, FailedRunTest,
    ::testing::Values(
        FailedRun{"UndeletableRenewer", [](FaultyFileSystem& f) { f.fail_remove = "inst/Renewer"; },
                  nullptr, 3, 2, 134, true, "删除文件</Renewer>失败！"},
        FailedRun{"UndeletableSettings",
                  [](FaultyFileSystem& f) { f.fail_remove = "inst/Corvex.ini"; }, nullptr, 3, 4,
                  134, true, "删除文件</Corvex.ini>失败！"},
        FailedRun{"BackupCopyFails", [](FaultyFileSystem& f) { f.fail_create = "/Uninstall"; },
                  nullptr, 2, 3, 133, false, "备份文件</Uninstall>失败！"},
        FailedRun{"NoBackupDirectory", [](FaultyFileSystem& f) { f.fail_mkdir = true; }, nullptr, 2,
                  -2, 133, false, "创建文件备份目录失败！"},
        FailedRun{"CancelledDuringBackup", nullptr, "status 备份程</Renewer>……", 2, -3, 133, false,
                  "创建文件备份目录失败！"},
        FailedRun{"CancelledDuringDeletion", nullptr, "status 删除文件</Uninstall>……", 3, -3, 134,
                  true, "未知错误原因。"},
        FailedRun{"CancelledAfterSixtyPercentFinishes", nullptr, "progress 60 60%", 4, 0, 165, true,
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The added line lands in the [config] section, because the file ends there.
TEST_F(InstallationTest, ReportsOffInTheSettingsSendsNoReport) {
    std::string ini = ReadAll(Inst("Corvex.ini"));
    service_test::WriteFile(Inst("Corvex.ini"), ini + "reports=0\n");
    UninstallJob job;
    PrepareJob(&job);
    size_t reports = ReportDetails().size();
    EXPECT_EQ(uninstall::RunUninstall(&job), 0);
    EXPECT_EQ(job.result, uninstall::kFinished);
    EXPECT_EQ(ReportDetails().size(), reports);
}

// Only the first removal of Renewer fails. The second run gets through.
TEST_F(InstallationTest, RetryAfterAFailedDeletionFinishes) {
    UninstallJob job;
    PrepareJob(&job);
    fs_.fail_remove = "inst/Renewer";
    fs_.remove_failures = 1;
    uninstall::RunUninstall(&job);
    ASSERT_EQ(job.result, uninstall::kDeleteFailed);
    display_.lines.clear();
    // The result is reset to kRunning before running again. The cleared lines then show the second
    // run starting over from the backup folder.
    job.result = uninstall::kRunning;
    uninstall::RunUninstall(&job);
    EXPECT_EQ(job.result, uninstall::kFinished);
    ASSERT_FALSE(display_.lines.empty());
    EXPECT_EQ(display_.lines.front(), "status 创建程序备份目录……") << "the run repeats in full";
    EXPECT_FALSE(Exists(Inst()));
}

// The hook arms the create failure only once Renewer's removal is attempted, so the earlier backup
// of Corvex is still written. "inst/Corvex" matches the path of the restore, but not
// ".../inst/Backup/Corvex".
TEST_F(InstallationTest, AFileThatCannotBePutBackStaysInTheBackup) {
    UninstallJob job;
    PrepareJob(&job);
    fs_.fail_remove = "inst/Renewer";
    fs_.before_remove = [&](const std::string& path) {
        if (path == Inst("Renewer")) fs_.fail_create = "inst/Corvex";  // the restore fails
    };
    uninstall::RunUninstall(&job);
    EXPECT_EQ(job.result, uninstall::kDeleteFailed);
    // The failed restore leaves Corvex missing from the installation. Its only copy, with mode
    // 0755, stays in the backup.
    EXPECT_FALSE(Exists(Inst("Corvex")));
    EXPECT_EQ(ReadAll(Inst("Backup/Corvex")), "corvex program");
    EXPECT_EQ(ModeOf(Inst("Backup/Corvex")), 0755u);
    EXPECT_FALSE(Exists(Inst("Backup/Renewer"))) << "what was put back is not kept twice";
}

TEST_F(InstallationTest, BackupTakesTheFirstFreeNameAndLeavesOthers) {
    fs::create_directory(Inst("Backup"));
    fs::create_directory(Inst("Backup0"));
    UninstallJob job;
    PrepareJob(&job);
    std::string used;
    // backup_dir is read when the first file's backup is shown, because by the end of the run that
    // folder is gone.
    display_.hook = [&](const std::string& line) {
        if (line == "status 备份程</Corvex>……") used = job.backup_dir;
    };
    uninstall::RunUninstall(&job);
    EXPECT_EQ(job.result, uninstall::kFinished);
    // "Backup" and "Backup0" are taken, so the numbered search lands on "Backup1".
    EXPECT_EQ(used, Inst("Backup1"));
    EXPECT_FALSE(Exists(Inst("Backup1")));
    EXPECT_TRUE(Exists(Inst("Backup")));
    EXPECT_TRUE(Exists(Inst("Backup0")));
}

// A file that is not a program file keeps the directory alive. Only that file remains; the backup
// folder is gone too.
TEST_F(InstallationTest, AVaultInTheInstallationDirectorySurvivesWithTheDirectory) {
    service_test::WriteFile(Inst("MyCoffer.kdx"), "vault bytes");
    UninstallJob job;
    PrepareJob(&job);
    uninstall::RunUninstall(&job);
    EXPECT_EQ(job.result, uninstall::kFinished);
    EXPECT_EQ(ReadAll(Inst("MyCoffer.kdx")), "vault bytes");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(Inst())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"MyCoffer.kdx"});
}

TEST_F(InstallationTest, RootAndHomeAreNeverUninstalled) {
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    // With HOME set to the installation, the home folder is refused even when written as "/.", or
    // with a trailing slash.
    setenv("HOME", Inst().c_str(), 1);
    for (const std::string& dir : {std::string("/"), Inst(), Inst() + "/.", Inst() + "/"}) {
        UninstallJob job;
        PrepareJob(&job);
        job.install_dir = dir;
        uninstall::RunUninstall(&job);
        // The refusal comes before any backup, so the program files and the desktop entries are
        // all untouched.
        EXPECT_EQ(job.result, uninstall::kBackupFailed) << dir;
        EXPECT_EQ(job.error, uninstall::kNoDirectory) << dir;
    }
    setenv("HOME", home.c_str(), 1);
    ExpectProgramFilesIntact();
    ExpectDesktopEntriesGone(false);
}

// A process started from `program` with `args`, reaped by the destructor.
struct Child {
    // args is taken by value so that data() gives the writable char* that argv needs. The program
    // path doubles as argv[0].
    Child(const std::string& program, std::vector<std::string> args) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    }
    // Waits for the end; the wait status.
    int Wait() {
        // A status of 0 is returned when no child was started or it was already reaped.
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
        // Cleared so that the destructor neither signals nor waits on a reaped pid.
        pid = -1;
        return status;
    }
    // A child still running when a test fails is killed and reaped, so it does not outlive the
    // test.
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            Wait();
        }
    }
    pid_t pid = -1;
};

// Polls up to 500 times at 10 ms, about 5 s. The final call decides the result, so a condition met
// on the last sleep still counts.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// The error_code overload makes a missing process yield an empty string instead of throwing.
std::string ProcExe(pid_t pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

TEST_F(InstallationTest, RunningCopiesAreAskedToEndThenKilled) {
    // The installation's Corvex ends cleanly on SIGTERM; its Renewer ignores
    // SIGTERM and must be killed; the same program elsewhere is left alone.
    fs::copy_file(CORVEX_STAND_IN, Inst("Corvex"), fs::copy_options::overwrite_existing);
    // canonical resolves /bin/sh to the real shell binary, so the copied file is a runnable
    // program inside the installation.
    fs::copy_file(fs::canonical("/bin/sh"), Inst("Renewer"), fs::copy_options::overwrite_existing);
    fs::create_directories(Root("other"));
    fs::copy_file(CORVEX_STAND_IN, Root("other/Corvex"));
    // These tests expect the program to create ARG.ready once it runs, and to write "stopped" to
    // ARG when it ends on SIGTERM.
    Child corvex(Inst("Corvex"), {Root("corvex-stopped")});
    // It says when its trap is set, so SIGTERM cannot arrive before it.
    Child renewer(Inst("Renewer"), {"-c", "trap '' TERM; : > \"$0\"; while :; do sleep 0.05; done",
                                    Root("renewer-ready")});
    Child other(Root("other/Corvex"), {Root("other-stopped")});
    // The exe links show that both processes run from inside the installation before stopping
    // begins.
    ASSERT_TRUE(WaitFor([&] {
        return ProcExe(corvex.pid) == Inst("Corvex") && ProcExe(renewer.pid) == Inst("Renewer") &&
               Exists(Root("renewer-ready")) && Exists(Root("corvex-stopped.ready"));
    }));

    UninstallJob job;
    PrepareJob(&job);
    // The time between asking the copies to end and killing the ones still running.
    job.stop_grace = std::chrono::milliseconds(300);
    // The call returns 1 while copies from the installation run, and 0 in the second call, once
    // none do.
    EXPECT_EQ(uninstall::StopRunningCopies(&job), 1);
    int status = corvex.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadAll(Root("corvex-stopped")), "stopped");
    status = renewer.Wait();
    // The Renewer ignored SIGTERM, so it ended by SIGKILL after the grace period.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Signal 0 only tests that the process still exists.
    EXPECT_EQ(kill(other.pid, 0), 0) << "a copy outside the installation keeps running";
    EXPECT_FALSE(Exists(Root("other-stopped")));

    EXPECT_EQ(uninstall::StopRunningCopies(&job), 0) << "nothing left to stop";
}

TEST_F(InstallationTest, AProgramFileThatIsALinkStopsNothing) {
    // Renewer is a link to a program outside the installation (the system's
    // sleep, say; a private copy here, so that a failure stops nothing else).
    fs::create_directories(Root("system"));
    fs::copy_file(CORVEX_STAND_IN, Root("system/sleep"));
    fs::remove(Inst("Renewer"));
    // Renewer in the installation is now a link to a program outside it.
    fs::create_symlink(Root("system/sleep"), Inst("Renewer"));
    Child unrelated(Root("system/sleep"), {Root("unrelated-stopped")});
    // Started through the link, but /proc shows the target's path, which lies outside the
    // installation.
    Child via_link(Inst("Renewer"), {Root("via-link-stopped")});
    ASSERT_TRUE(WaitFor([&] {
        return Exists(Root("unrelated-stopped.ready")) && Exists(Root("via-link-stopped.ready"));
    }));
    UninstallJob job;
    PrepareJob(&job);
    // A full run that also removes the link, yet must stop neither process.
    uninstall::RunUninstall(&job);
    EXPECT_EQ(job.result, uninstall::kFinished);
    EXPECT_EQ(kill(unrelated.pid, 0), 0);
    EXPECT_EQ(kill(via_link.pid, 0), 0) << "its program lies outside the installation";
    EXPECT_FALSE(Exists(Root("unrelated-stopped")));
    EXPECT_FALSE(Exists(Root("via-link-stopped")));
    // Only the link went; the program it pointed to stays.
    EXPECT_TRUE(Exists(Root("system/sleep")));
}

}  // namespace
}  // namespace uninstall_test
