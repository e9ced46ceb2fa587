// Start-up: settings repair and the first page the settings or the command
// line lead to.

#include <fstream>

#include "platform/settings.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class StartupTest : public WindowTest {
  protected:
    // Runs start-up against the test folder with online services off; the settings file there is
    // the one WriteSettings writes.
    app::StartupState Prepare(std::vector<std::string> args = {}) {
        app::StartupOptions options;
        options.args = std::move(args);
        options.cwd = dir_.string();
        options.settingsPath = P("Corvex.ini");
        options.programDir = dir_.string() + "/";
        options.startOnlineServices = false;
        app::StartupState state = app::PrepareContext(*app_, options);
        app_->online.reports = false;  // no report leaves the test
        return state;
    }
    void WriteSettings(const std::string& text) { std::ofstream(P("Corvex.ini")) << text; }
    std::string Setting(const std::string& section, const std::string& key) {
        return platform::SettingsFile(P("Corvex.ini")).GetString(section, key, "<none>");
    }
};

TEST_F(StartupTest, RepairsSettingsAndKeepsGoodOnes) {
    // Mixed input: id 0 and the invalid uuid must be replaced and written back. Version 7,
    // locktime 3 and the generator values are kept, and digits, not given, stays on.
    WriteSettings("[soft]\nid=0\nversion=7\n[config]\nuuid=not-a-valid-id\nlocktime=3\n"
                  "[generator]\nlength=32\nsymbols=0\n");
    Prepare();
    EXPECT_EQ(app_->softid, 105);
    EXPECT_EQ(Setting("soft", "id"), "105");
    EXPECT_EQ(app_->version, 7);
    EXPECT_EQ(Setting("soft", "version"), "7");
    EXPECT_NE(app_->uuid, "not-a-valid-id");
    EXPECT_EQ(Setting("config", "uuid"), app_->uuid);
    EXPECT_EQ(app_->lockMinutes, 3);
    EXPECT_EQ(app_->generator.length, 32);
    EXPECT_FALSE(app_->generator.symbols);
    EXPECT_TRUE(app_->generator.digits);
}

TEST_F(StartupTest, FirstPageFollowsTheVaultSetting) {
    MakeVault(P("good.kdx"), "secret1");
    WriteFile(P("plain.txt"), 500);
    // Each case writes a kdxfile setting and optional arguments, then checks the notice, the first
    // page and the message box. A missing or non-vault configured file goes to create with no
    // message. A command-line path that fails is reported, and the over-long one leaves the
    // configured vault in place.
    struct Case {
        std::string kdxfile;
        std::vector<std::string> args;
        std::string page;
        std::string notice;
    } cases[] = {
        {"", {}, "create", ""},
        {P("missing.kdx"), {}, "create", ""},
        {P("plain.txt"), {}, "create", ""},  // a configured non-vault: no message
        {P("good.kdx"), {}, "unlock", ""},
        {"", {"good.kdx"}, "unlock", ""},  // relative to the working folder
        {P("good.kdx"), {P("plain.kdx")}, "create", "你选择的文件不是有效的保险箱文件\r\n\r\n请重新选择"},
        // A command-line path over 255 bytes is refused and said; the configured vault stays.
        {P("good.kdx"), {"/" + std::string(300, 'a') + ".kdx"}, "unlock",
         "命令行给出的保险箱路径超过255个字节，未能打开"},
    };
    for (const Case& c : cases) {
        // Labels failures with the configured path and the first command-line argument.
        SCOPED_TRACE(c.kdxfile + " " + (c.args.empty() ? "" : c.args[0]));
        WriteSettings("[config]\nkdxfile=" + c.kdxfile + "\n");
        // Detached so the previous case's vault is not still held.
        app_->vault.Attach("");  // nothing attached
        app::StartupState state = Prepare(c.args);
        EXPECT_EQ(state.notice, c.notice);
        ASSERT_TRUE(app::CreateWindows(*app_, state));
        Flush();
        EXPECT_EQ(Page(), c.page);
        if (!c.notice.empty()) {
            ASSERT_NE(LastMessage(), nullptr);
            EXPECT_EQ(LastMessage()->text, c.notice);
        }
        // The windows are destroyed, flushed and deleted, and messages are cleared, so each case
        // starts with no window or message left over.
        ui::CMainWnd* main = app_->mainWnd;
        DuiLib::DestroyWindow(main);
        Flush();
        delete main;
        ClearMessages();
    }
}

TEST_F(StartupTest, VaultHeldByAnotherProgramIsSaid) {
    MakeVault(P("held.kdx"), "secret1");
    vault::Vault other;
    // Another holder keeps the file attached, so start-up cannot take it and must fall back to
    // create and say why.
    ASSERT_TRUE(other.Attach(P("held.kdx")));
    WriteSettings("[config]\nkdxfile=" + P("held.kdx") + "\n");
    app::StartupState state = Prepare();
    ASSERT_TRUE(app::CreateWindows(*app_, state));
    Flush();
    EXPECT_EQ(Page(), "create");
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->text, "保险箱文件正被其他程序使用，请关闭该程序后重试");
}

}  // namespace
}  // namespace apptest
