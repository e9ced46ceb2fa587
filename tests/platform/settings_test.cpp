/*
 * Tests SettingsFile against an INI file in a fresh folder per test. It covers defaults when the
 * file or a key is missing, integer reads of leading digits with clamping, and section and key
 * names matched without regard to case. It also covers writes that add sections and keys while
 * keeping every other line.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("settings_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "Corvex.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Put replaces the whole file with the given text.
    void Put(const std::string& text) { std::ofstream(path_) << text; }
    std::string Contents() {
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(SettingsTest, MissingFileGivesDefaults) {
    SettingsFile s(path_);
    EXPECT_EQ(s.GetInt("soft", "id", 7), 7);
    EXPECT_EQ(s.GetString("config", "kdxfile", "none"), "none");
}

TEST_F(SettingsTest, IntegersReadLeadingDigits) {
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{"105", 105}, {"12abc", 12}, {"abc", 0}, {"-3", -3}, {"+4", 4}, {"", 0},
                 {" 9 ", 9},   {"99999999999", 2147483647}};
    // Surrounding spaces are skipped and a sign is taken, while text without digits reads as 0,
    // not the default 55. "99999999999" clamps to 2147483647.
    for (const auto& c : cases) {
        Put(std::string("[soft]\nid=") + c.value + "\n");
        // A new SettingsFile for each case reads the file just written.
        EXPECT_EQ(SettingsFile(path_).GetInt("soft", "id", 55), c.expected) << c.value;
    }
}

TEST_F(SettingsTest, SectionsAndKeysIgnoreCase) {
    Put("[Config]\nKdxFile = /home/a/my.kdx \n[soft]\nid=1\n");
    SettingsFile s(path_);
    // Spaces around the key and the value are trimmed.
    EXPECT_EQ(s.GetString("config", "kdxfile"), "/home/a/my.kdx");
    EXPECT_EQ(s.GetString("CONFIG", "KDXFILE"), "/home/a/my.kdx");
    // A key belongs only to its own section.
    EXPECT_EQ(s.GetString("soft", "kdxfile", "d"), "d");
}

TEST_F(SettingsTest, WriteCreatesFileSectionAndKeyAndKeepsOtherLines) {
    SettingsFile s(path_);
    ASSERT_TRUE(s.WriteString("soft", "id", "105"));
    EXPECT_EQ(Contents(), "[soft]\nid=105\n");
    Put("; comment\n[soft]\nid=0\nversion=100\n\n[other]\nx=1\n");
    // s was built before Put, yet the expected text keeps Put's lines, so each write works on the
    // file as it is on disk now.
    ASSERT_TRUE(s.WriteString("SOFT", "ID", "105"));
    ASSERT_TRUE(s.WriteString("soft", "new", "n"));
    ASSERT_TRUE(s.WriteString("config", "uuid", "U"));
    EXPECT_EQ(Contents(),
              "; comment\n[soft]\nid=105\nversion=100\nnew=n\n\n[other]\nx=1\n[config]\nuuid=U\n");
}

TEST_F(SettingsTest, WriteToUnwritablePlaceFails) {
    // The parent folder does not exist, and the write reports failure rather than creating it.
    SettingsFile s((dir_ / "missing" / "Corvex.ini").string());
    EXPECT_FALSE(s.WriteString("soft", "id", "1"));
}

}  // namespace
}  // namespace platform
