// The two stages: the relaunch command line, the temporary copy, the
// messages of a stage that cannot go on, and the self-deleting script.
#include "uninstall/stages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "harness.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "uninstall_fixture.h"

namespace uninstall_test {
namespace {

namespace fs = std::filesystem;
using namespace DuiLib;

// The relaunch marker as it appears on a command line, with a leading dash. The rows below and the
// command check match against this exact form.
const std::string kMarker = std::string("-") + uninstall::kRelaunchMarker;

// FindRelaunchTarget accepts the marker at any position after the program name, but only when the
// next argument is "/" followed by an existing directory. It hands back the directory without that
// added slash and without a trailing slash. For example, "//tmp/d/" yields "/tmp/d".
TEST(RelaunchTargetTest, FindsTheMarkerFollowedByAnExistingDirectory) {
    // A real, existing absolute directory, so the accepting rows can pass the existence check.
    service_test::TempDir dir;
    struct Row {
        std::vector<std::string> args;
        bool found;
    } rows[] = {
        {{"/tmp/Uni1", kMarker, "/" + dir.path()}, true},
        {{"/tmp/Uni1", kMarker, "/" + dir.path() + "/"}, true},
        {{"/tmp/Uni1", "x", kMarker, "/" + dir.path()}, true},
        {{"/tmp/Uni1", kMarker, "/" + dir.path() + "/missing"}, false},  // first stage
        {{"/tmp/Uni1", kMarker, dir.path()}, false},                     // no "/" before it
        {{"/tmp/Uni1", "-5E0C7A93B1D5", "/" + dir.path()}, false},
        {{"/tmp/Uni1", kMarker}, false},
        {{"/tmp/Uni1"}, false},
    };
    // Each row runs on its own output string. The last argument is streamed into the failure
    // message to tell the rows apart.
    for (const Row& row : rows) {
        std::string found;
        EXPECT_EQ(uninstall::FindRelaunchTarget(row.args, &found), row.found) << row.args.back();
        // The output is compared only on success. What a refused row leaves in it is not pinned.
        if (row.found) {
            EXPECT_EQ(found, dir.path());
        }
    }
    // The inverse of the parse above: "/a/b" is sent as "//a/b", which FindRelaunchTarget turns
    // back into "/a/b".
    EXPECT_EQ(uninstall::SecondStageCommand("/tmp/Uni1", "/a/b"),
              (std::vector<std::string>{"/tmp/Uni1", kMarker, "//a/b"}));
}

// Adds to the installation a "tmp" folder under the test root, used as the temporary folder. It
// also keeps a pointer to the ScriptedDialogs that kittest::Setup returns; its records list each
// message box a stage showed.
class StagesTest : public InstallationTest {
  protected:
    void SetUp() override {
        InstallationTest::SetUp();
        dialogs_ = &kittest::Setup();
        // Created up front because TempFiles iterates this folder, and iterating a missing folder
        // would throw.
        fs::create_directories(Root("tmp"));
    }
    // Names of whatever a stage left in the temporary folder. An empty result means every copy was
    // cleaned up.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Root("tmp")))
            names.push_back(e.path().filename());
        return names;
    }
    ScriptedDialogs* dialogs_ = nullptr;
};

TEST_F(StagesTest, FirstStageStartsAPrivateCopyWithTheMarkerAndDirectory) {
    std::vector<std::string> started;
    // The callback takes the place of starting a process. It receives the second stage's command
    // line, and its status decides whether the stage counts as started.
    int code = uninstall::RunFirstStage(Inst("Uninstall"), Root("tmp"), [&](const auto& argv) {
        started = argv;
        return platform::Status::Ok();
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[1], kMarker);
    // The installation directory gets the same extra leading slash that SecondStageCommand adds.
    EXPECT_EQ(started[2], "/" + Inst());
    EXPECT_EQ(fs::path(started[0]).parent_path(), fs::path(Root("tmp")));
    EXPECT_EQ(fs::path(started[0]).filename().string().rfind("Uni", 0), 0u);
    // The copy is readable and runnable by its owner only.
    EXPECT_EQ(ModeOf(started[0]), 0700u);
    EXPECT_EQ(ReadAll(started[0]), ReadAll(Inst("Uninstall")));
    EXPECT_TRUE(dialogs_->records.empty());
    ExpectProgramFilesIntact();
}

// Each row fails at a different point, yet each must show exactly one message box with the same
// text, title and flags.
TEST_F(StagesTest, FirstStageThatCannotCopyOrStartSaysSoAndRemovesNothing) {
    struct Row {
        const char* name;
        std::string temp_dir;
        bool start_fails;
    } rows[] = {
        {"missing temporary folder", Root("no-such-folder"), false},
        {"temporary folder not writable", "/proc/self", false},
        {"copy cannot be started", Root("tmp"), true},
    };
    // Records are cleared per row, so the count of one covers only that row's run.
    for (const Row& row : rows) {
        dialogs_->records.clear();
        uninstall::RunFirstStage(Inst("Uninstall"), row.temp_dir, [&](const auto&) {
            return row.start_fails ? platform::Status::IOError("no") : platform::Status::Ok();
        });
        ASSERT_EQ(dialogs_->records.size(), 1u) << row.name;
        EXPECT_EQ(dialogs_->records[0].text, "创建“Corvex”2号卸载进程失败！\n程序将退出");
        EXPECT_EQ(dialogs_->records[0].title, "卸载--错误");
        EXPECT_EQ(dialogs_->records[0].flags, MB_OK | MB_SYSTEMMODAL | MB_ICONERROR);
    }
    // Checked after all rows. The copy made in the row whose start fails must have been deleted
    // again.
    EXPECT_TRUE(TempFiles().empty()) << "a copy that cannot start is deleted";
    ExpectProgramFilesIntact();
    // False here means the desktop entries must all still be present.
    ExpectDesktopEntriesGone(false);
}

// A package marker file in the installation makes the first stage stop before copying. Instead it
// shows a dialog naming the package manager command.
TEST_F(StagesTest, PackagedInstallationIsLeftToThePackageManager) {
    service_test::WriteFile(Inst(platform::kPackageMarker), "corvex");
    bool started = false;
    uninstall::RunFirstStage(Inst("Uninstall"), Root("tmp"), [&](const auto&) {
        started = true;
        return platform::Status::Ok();
    });
    EXPECT_FALSE(started);
    ASSERT_EQ(dialogs_->records.size(), 1u);
    EXPECT_NE(dialogs_->records[0].text.find("sudo apt remove corvex"), std::string::npos);
    EXPECT_TRUE(TempFiles().empty());
    ExpectProgramFilesIntact();
}

// A refused second stage still deletes its temporary copy.
TEST_F(StagesTest, SecondStageThatCannotGoOnSaysSoAndDeletesItsCopy) {
    // HOME is saved and pointed at the installation, so that the installation directory counts as
    // the home folder and is refused.
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", Inst().c_str(), 1);
    struct Row {
        std::string dir;
        int code;
        const char* text;
    } rows[] = {
        {"/", 1, "“Corvex”卸载程序所在目录结构不对！\n程序将退出"},
        {Inst(), 1, "“Corvex”卸载程序所在目录结构不对！\n程序将退出"},
        {Root("data"), -1, "“Corvex”卸载程序加载资源失败！\n程序将退出"},  // no skin
    };
    for (const Row& row : rows) {
        dialogs_->records.clear();
        // The copy is rewritten for each row, since every run is expected to delete it.
        const std::string copy = Root("tmp/Uni1");
        service_test::WriteFile(copy, "copy");
        // The copy is removed by a detached process, not within this call. That is why the folder
        // is polled below, for up to 500 × 10 ms, about 5 s.
        EXPECT_EQ(uninstall::RunSecondStage(row.dir, copy, Root("tmp"), nullptr,
                                            platform::SpawnDetached),
                  row.code);
        ASSERT_EQ(dialogs_->records.size(), 1u);
        EXPECT_EQ(dialogs_->records[0].text, row.text);
        for (int i = 0; i < 500 && !TempFiles().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(TempFiles().empty()) << row.dir;
    }
    // HOME is put back before the shared checks, because other code reads it.
    setenv("HOME", home.c_str(), 1);
    ExpectProgramFilesIntact();
}

// The copy's file name holds a command substitution and quotes. If the script text ever expanded
// the name, the shell would create "pwned".
TEST_F(StagesTest, SelfDeleteScriptRemovesTheCopyThenItself) {
    // A name a shell would expand if it were pasted into the script.
    std::string copy = Root("tmp/Uni copy $(touch pwned) \"x\"");
    service_test::WriteFile(copy, "copy");
    // The result is true when the script was started. Its removals run later, in the detached
    // process.
    ASSERT_TRUE(uninstall::StartSelfDeleteScript(copy, Root("tmp"), platform::SpawnDetached));
    for (int i = 0; i < 500 && !TempFiles().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(TempFiles().empty());
    // "pwned" is looked for both in the temporary folder and in the current directory, where a
    // shell would have run the substitution.
    EXPECT_FALSE(Exists(Root("tmp/pwned")));
    EXPECT_FALSE(Exists("pwned"));
}

}  // namespace
}  // namespace uninstall_test
