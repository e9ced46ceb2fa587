// The vault's state messages as the windows show them.
#include <gtest/gtest.h>

#include "platform/i18n.h"
#include "vault/prompt.h"
#include "vault/reason.h"

namespace vault {
namespace {

int Holes(const std::string& s) {
    int n = 0;
    for (size_t at = s.find("{}"); at != std::string::npos; at = s.find("{}", at + 2)) ++n;
    return n;
}

// A row whose texts differ in their places would drop or misplace a path.
TEST(WindowTextTest, EveryRowKeepsItsPlaces) {
    for (const StateText& row : kStateTexts)
        EXPECT_EQ(Holes(row.english), Holes(row.chinese)) << row.english;
}

TEST(WindowTextTest, MessagesAreWordedWholeNestedAndLineByLine) {
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"/d/v.kdx was replaced by another program (a sync tool?) while it was open",
         "保险箱文件/d/v.kdx在打开期间被其他程序（可能是同步工具）替换"},
        // A reason inside a reason inside a reason.
        {"the file library of /d/v.kdx is damaged (the file ends at byte 5124096, inside the "
         "content area, which reaches 5300000; 2 stored files are cut: a.bin, b.bin); its files "
         "cannot be added, removed or changed",
         "保险箱文件/d/v.kdx的文件库已损坏（文件在第5124096字节处结束，内容区本应到第5300000字节"
         "；2个文件被截断：a.bin, b.bin），不能存入、删除或修改其中的文件"},
        {"/d/v.kdx was changed by another program while it was open; the vault as it was read is "
         "kept in /d/v_kept.kdx",
         "保险箱文件/d/v.kdx在打开期间被其他程序修改\r\n读取时的保险箱已另存为/d/v_kept.kdx"},
        // Parts between ": " worded alone; what no row knows stays.
        {"/d/v.kdx: its file library is damaged: the file ends at byte 1024010, inside the file "
         "section",
         "/d/v.kdx: 它的文件库已损坏：文件在第1024010字节处结束，文件区不完整"},
        {"\"Bank\" was changed on another computer too; your version was added as a new entry "
         "beside it.\nThe group was deleted on another computer; it was not renamed.",
         "“Bank”在其他电脑上也被修改，您的版本已作为新条目加在它旁边。\r\n"
         "该分组已在其他电脑上删除，未能重命名。"},
        {"no such entry", "no such entry"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowText(c.message), c.shown) << c.message;
}

// Windows speaking English show the message itself, with their line breaks.
TEST(WindowTextTest, EnglishWindowsShowTheMessageAsWritten) {
    platform::SetLanguage(platform::Language::kEnglish);
    EXPECT_EQ(WindowText("/d/v.kdx is read-only\n\"Bank\" was changed on another computer; it was not deleted."),
              "/d/v.kdx is read-only\r\n\"Bank\" was changed on another computer; it was not deleted.");
    platform::SetLanguage(platform::Language::kChinese);
}

}  // namespace
}  // namespace vault
