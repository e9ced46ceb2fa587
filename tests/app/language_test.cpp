// The windows in either language: the layouts' texts, the texts the code
// sets and message boxes.

#include "platform/i18n.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// One row per language: a text from a layout, one set by the code, and a message box's text.
struct Expected {
    platform::Language language;
    const char* createButton;    // a layout's text
    const char* titleLine;       // a text the code sets
    const char* tooShort;        // a message box
};

class LanguageTest : public WindowTest, public ::testing::WithParamInterface<Expected> {
  protected:
    void SetUp() override {
        // Set before WindowTest::SetUp so the windows are built in the language under test.
        platform::SetLanguage(GetParam().language);
        WindowTest::SetUp();
        UseDocumentsFolder();
        OpenWindows();
    }
    void TearDown() override {
        WindowTest::TearDown();
        // Resets the language after the windows are gone, so later tests do not inherit English.
        platform::SetLanguage(platform::Language::kChinese);
    }
};

TEST_P(LanguageTest, TheCreatePageAndItsMessagesSpeakTheLanguage) {
    ASSERT_EQ(Page(), "create");
    EXPECT_EQ(Find("btnCreateKDXFile")->GetText(), GetParam().createButton);
    EXPECT_EQ(Find("labelKdxFile")->GetText(), GetParam().titleLine);
    // Three characters, below the 6 the English message asks for, so the too-short message box
    // appears.
    TypeInto("editPasswordCreate", "abc");
    TypeInto("editPasswordReCreate", "abc");
    Click("btnCommitCreate");
    // Checked first because back() on an empty list is undefined.
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), GetParam().tooShort);
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, LanguageTest,
    ::testing::Values(Expected{platform::Language::kChinese, "新建保险箱", "- 为您的文件和密码保驾护航",
                               ui::texts::kPasswordShort},
                      Expected{platform::Language::kEnglish, "New vault",
                               "- Keeps your files and passwords safe",
                               "To keep your vault safe,\r\nthe password needs at least 6 characters. "
                               "Please enter it again."}),
    [](const auto& info) {
        // Names each instance by its language.
        return std::string(info.param.language == platform::Language::kChinese ? "Chinese" : "English");
    });

}  // namespace
}  // namespace apptest
