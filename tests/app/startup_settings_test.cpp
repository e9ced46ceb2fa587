/*
 * Tests the start-up settings readers against a settings file written fresh in a temporary folder
 * for each test, and tests the command-line vault rules. Each case rewrites the file with Put and
 * builds a new SettingsFile, so cases share no parsed state. The language test also clears the
 * locale variables around its cases and restores them afterwards.
 */
#include "app/startup_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace app {
namespace {

class StartupSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep runs and tests from sharing a folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("startup_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / kSettingsFileName).string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Truncates and rewrites the file each time; an empty text leaves an empty file.
    void Put(const std::string& text) { std::ofstream(path_) << text; }
    std::filesystem::path dir_;
    std::string path_;
};

// Locking with the desktop is on unless the setting says 0.
TEST_F(StartupSettingsTest, LockOnScreenLockIsOnUnlessZero) {
    // Only a numeric zero turns it off: "0" and "00" do and "off" does not, while a missing
    // setting or an unrelated locktime=0 leaves it on.
    struct Case {
        const char* file;
        bool on;
    } cases[] = {
        {"", true}, {"[config]\nlockonscreenlock=0\n", false}, {"[config]\nlockonscreenlock=1\n", true},
        {"[config]\nlockonscreenlock=off\n", true}, {"[config]\nlockonscreenlock=00\n", false},
        {"[config]\nlocktime=0\n", true},
    };
    for (const auto& c : cases) {
        Put(c.file);
        platform::SettingsFile settings(path_);
        EXPECT_EQ(ReadLockOnScreenLock(settings), c.on) << c.file;
    }
}

TEST_F(StartupSettingsTest, ProductIdAndVersionAreRepaired) {
    // Bad values fall back to 105 and 100 and are written back. Section and key match in any
    // letter case, and "12abc" reads as 12 but stays in the file as it is.
    struct Case {
        const char* file;  // nullptr: no settings file
        int softid, version;
        const char* id_after;
        const char* version_after;
    } cases[] = {
        {nullptr, 105, 100, "105", "100"},
        {"[soft]\nid=0\nversion=-4\n", 105, 100, "105", "100"},
        {"[soft]\nid=7\nversion=230\n", 7, 230, "7", "230"},
        {"[soft]\nid=x\n", 105, 100, "105", "100"},
        {"[SOFT]\nID=12abc\nversion=1\n", 12, 1, "12abc", "1"},
    };
    for (const auto& c : cases) {
        // Removed so the nullptr case really has no file.
        std::filesystem::remove(path_);
        if (c.file) Put(c.file);
        platform::SettingsFile settings(path_);
        ProductSettings p = ReadProductSettings(settings);
        EXPECT_EQ(p.softid, c.softid) << (c.file ? c.file : "(none)");
        EXPECT_EQ(p.version, c.version) << (c.file ? c.file : "(none)");
        EXPECT_EQ(settings.GetString("soft", "id"), c.id_after);
        EXPECT_EQ(settings.GetString("soft", "version"), c.version_after);
    }
}

TEST_F(StartupSettingsTest, ConfiguredVaultPathAndMachineId) {
    Put("[config]\nkdxfile=/home/u/MyCoffer.kdx\nuuid=ABCDEFGHIJKLMNOPQRSTUV\n");
    platform::SettingsFile settings(path_);
    EXPECT_EQ(ReadConfiguredVaultPath(settings), "/home/u/MyCoffer.kdx");
    // The stored 22 letters come back cut to their first 19.
    EXPECT_EQ(ReadStoredMachineId(settings), "ABCDEFGHIJKLMNOPQRS");
    // A path of 256 bytes, "/" plus 255 letters, must read as empty.
    Put("[config]\nkdxfile=/" + std::string(255, 'a') + "\n");
    EXPECT_EQ(ReadConfiguredVaultPath(settings), "");
}

TEST(CommandLineVaultTest, Rules) {
    // 254 bytes; this relative name must be refused as an error.
    const std::string long_name = std::string(250, 'x') + ".kdx";
    // The last argument decides: a later path wins, an empty last one means none, a relative one
    // is joined to "/home/u", and "--verbose" is not taken as a path.
    struct Case {
        std::vector<std::string> args;
        bool given;
        const char* path;
        bool error;
    } cases[] = {
        {{}, false, "", false},
        {{"--verbose"}, false, "", false},
        {{"/srv/my safe/my.kdx"}, true, "/srv/my safe/my.kdx", false},
        {{"my.kdx"}, true, "/home/u/my.kdx", false},
        {{"/a/b.kdx", "/c/d.kdx"}, true, "/c/d.kdx", false},
        {{"/a/b.kdx", ""}, false, "", false},
        {{long_name}, false, "", true},
    };
    for (const auto& c : cases) {
        CommandLineVault v = VaultPathFromCommandLine(c.args, "/home/u");
        std::string label = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(v.given, c.given) << label;
        EXPECT_EQ(v.path, c.path) << label;
        EXPECT_EQ(!v.error.empty(), c.error) << label;
    }
}

// [config] language overrides the desktop; empty or missing follows it.
TEST_F(StartupSettingsTest, WindowLanguageFromTheSettingOrTheDesktop) {
    using platform::Language;
    const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::string>> saved;
    // Saved and unset so that only LANG, set for each case, decides the desktop language.
    for (const char* name : names) {
        if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        unsetenv(name);
    }
    struct Case {
        const char* file;
        const char* lang;
        Language want;
    } cases[] = {
        {"", "zh_CN.UTF-8", Language::kChinese},
        {"", "en_US.UTF-8", Language::kEnglish},
        {"[config]\nlanguage=\n", "zh_TW.UTF-8", Language::kChinese},
        {"[config]\nlanguage=en\n", "zh_CN.UTF-8", Language::kEnglish},
        {"[config]\nlanguage=zh_CN\n", "en_US.UTF-8", Language::kChinese},
        {"[config]\nlanguage=zh_CN\n", "C", Language::kChinese},
    };
    for (const Case& c : cases) {
        Put(c.file);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(ReadWindowLanguage(platform::SettingsFile(path_)), c.want)
            << c.file << " LANG=" << c.lang;
    }
    // Puts back the variables the test found.
    unsetenv("LANG");
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace app
