// The entry editor's strength meter and the password generator's settings:
// the dialog, what "Corvex.ini" keeps, and what the generate button makes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/i18n.h"
#include "window_fixture.h"
#include "platform/settings.h"
#include "ui/generator_wnd.h"
#include "ui/strength_meter.h"

namespace librarytest {
namespace {

using namespace DuiLib;
namespace in = DuiLib::input;

class PasswordToolsTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Points the app's settings at a file in the test's own folder, so what the dialog saves
        // can be read back later with a fresh SettingsFile.
        app->settings = std::make_unique<platform::SettingsFile>(dir + "/Corvex.ini");
        // The dialog is built before each test, and SetUp stops here if that fails, so the
        // InDialog lookups below have a window to search.
        ASSERT_TRUE(ui::MakeDialog(*app, app->generatorWnd));
        main->passwords().Show();
        // Flushes pending input so the passwords page has settled before the first click.
        in::Flush();
    }
    ui::CGeneratorWnd* Dialog() { return app->generatorWnd; }
    // Looks a control up by name in the dialog's own paint manager; callers dereference the
    // result, so the name must exist in the dialog's layout.
    CControlUI* InDialog(const char* name) { return Dialog()->pm().FindControl(name); }
    void ClickInDialog(const char* name) {
        // Clicks the centre of the control's current rectangle, then flushes so its handler has
        // run before the test reads the result.
        in::Click(Dialog(), in::Center(InDialog(name)->GetPos()));
        in::Flush();
    }
    // Presses the main window's generate button and returns what it put in the password field, so
    // each call yields one freshly generated password.
    std::string Generate() {
        ClickOn("btnGeneratePwd");
        return Find<CEditUI>("editPassword")->GetText();
    }
};

TEST_F(PasswordToolsTest, EditorMeterFollowsTypingLoadingAndGenerating) {
    struct Case {
        const char* password;
        const char* shown;
    } cases[] = {
        {"password", "密码强度：弱"},
        {"kitten42x", "密码强度：一般"},
        {"Tr0ub4dor", "密码强度：良好"},
        {"blue-Otter-92", "密码强度：强"},
    };
    for (const Case& c : cases) {
        // Names the failing password in any report from this pass of the loop.
        SCOPED_TRACE(c.password);
        TypeInto("editPassword", c.password);
        EXPECT_EQ(Find<CLabelUI>("labelPasswordStrength")->GetText(), c.shown);
    }
    // Text the program puts in the field is measured too.
    ASSERT_TRUE(app->vault.AddEntry(vault::kPasswordRootId, "Mail", "ann", "password", "", ""));
    Reload();
    main->passwords().Show();
    // Selecting the first item loads its password into the editor, which must update the meter.
    Items()->SelectItem(0, false, true);
    in::Flush();
    EXPECT_EQ(Find<CLabelUI>("labelPasswordStrength")->GetText(), "密码强度：弱");
    // A password at the default settings (20 characters, all four sets) is expected to rate as
    // strong.
    Generate();
    EXPECT_EQ(Find<CLabelUI>("labelPasswordStrength")->GetText(), "密码强度：强");
    // A new item empties the field, and the meter shows nothing rather than a rating.
    ClickOn("btnAddNewItem");
    EXPECT_EQ(Find<CLabelUI>("labelPasswordStrength")->GetText(), "");
}

TEST_F(PasswordToolsTest, SettingsAreKeptAndHonoured) {
    // Before anything is saved, the generator uses its default length of 20.
    EXPECT_EQ(Generate().size(), 20u);

    // A right click on the generate button opens the settings.
    in::RightClick(main, in::Center(Find<CControlUI>("btnGeneratePwd")->GetPos()));
    in::Flush();
    ASSERT_TRUE(IsWindowVisible(Dialog()));
    // The dialog opens on the defaults: length 20 and all four character sets selected.
    EXPECT_EQ(InDialog("editLength")->GetText(), "20");
    for (const char* name : {"optLower", "optUpper", "optDigits", "optSymbols"})
        EXPECT_TRUE(static_cast<COptionUI*>(InDialog(name))->IsSelected()) << name;

    // Refusals keep the dialog open and write nothing.
    struct Refusal {
        const char* length;
        const char* message;
    } refusals[] = {{"7", "长度须为 8 到 128 之间的数字，请重新输入"},
                    {"129", "长度须为 8 到 128 之间的数字，请重新输入"},
                    {"1x", "长度须为 8 到 128 之间的数字，请重新输入"}};
    for (const Refusal& r : refusals) {
        InDialog("editLength")->SetText(r.length);
        // Drains earlier messages so the comparison below sees only what this save raises.
        TakeMessages();
        ClickInDialog("btnSave");
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{r.message}) << r.length;
        EXPECT_TRUE(IsWindowVisible(Dialog()));
    }
    InDialog("editLength")->SetText("12");
    // Each click toggles a set off, leaving none chosen, which is refused with its own message
    // even though 12 is a valid length.
    for (const char* name : {"optLower", "optUpper", "optDigits", "optSymbols"}) ClickInDialog(name);
    ClickInDialog("btnSave");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"请至少选择一种字符"});
    // Nothing has been written yet, so the key reads back as empty.
    EXPECT_EQ(platform::SettingsFile(dir + "/Corvex.ini").GetString("generator", "length"), "");

    // Lower case and digits without look-alikes, 12 long.
    ClickInDialog("optLower");
    ClickInDialog("optDigits");
    ClickInDialog("optNoLookalike");
    ClickInDialog("btnSave");
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_FALSE(IsWindowVisible(Dialog()));
    platform::SettingsFile ini(dir + "/Corvex.ini");
    // Each GetInt default is the opposite of the expected value, so a key that was never written
    // fails the check.
    EXPECT_EQ(ini.GetInt("generator", "length", 0), 12);
    EXPECT_EQ(ini.GetInt("generator", "upper", 1), 0);
    EXPECT_EQ(ini.GetInt("generator", "symbols", 1), 0);
    EXPECT_EQ(ini.GetInt("generator", "nolookalike", 0), 1);
    // Twenty draws give a stray character many chances to show; the allowed set has no l, o, 0 or
    // 1.
    for (int i = 0; i < 20; ++i) {
        const std::string p = Generate();
        ASSERT_EQ(p.size(), 12u);
        EXPECT_EQ(p.find_first_not_of("abcdefghijkmnpqrstuvwxyz23456789"), std::string::npos) << p;
    }

    // The longest password the generator makes fits the field and is saved whole.
    app->generator = vault::GeneratorSettings{vault::kMaxGeneratedLength};
    TypeInto("editTitle", "long");
    const std::string longest = Generate();
    ASSERT_EQ(longest.size(), 128u);
    // Saving and decrypting the stored entry shows the field and the vault keep all 128
    // characters.
    ClickOn("btnSaveItem");
    Settle();
    EXPECT_TRUE(TakeMessages().empty());
    {
        auto v = OnDisk();
        ASSERT_EQ(v->entries().size(), 1u);
        std::string saved;
        v->DecryptField(v->entries().front().password, &saved);
        EXPECT_EQ(saved, longest);
    }

    // What start-up reads back: the file's values, a length out of range
    // brought to the nearest end.
    vault::GeneratorSettings read = ui::ReadGeneratorSettings(ini);
    EXPECT_EQ(read.length, 12);
    EXPECT_TRUE(read.lower && read.digits && read.noLookalike && !read.upper && !read.symbols);
    // A stored "500" is brought down to 128, "3" up to 8, and an empty value falls back to the
    // default 20.
    for (auto [stored, length] : {std::pair{"500", 128}, {"3", 8}, {"", 20}}) {
        ASSERT_TRUE(ini.WriteString("generator", "length", stored));
        EXPECT_EQ(ui::ReadGeneratorSettings(ini).length, length) << stored;
    }
}

TEST(GuessTimeText, PicksTheLargestWholeUnit) {
    // A year counts as 365 days; the month step at 30 days shows a month is taken as 30 days.
    const double day = 86400, year = 365 * day;
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "不到一秒"},          {0.99, "不到一秒"},   {std::nan(""), "不到一秒"},
        {1, "1 秒"},              {59.9, "59 秒"},     {60, "1 分钟"},
        {3599, "59 分钟"},        {7200, "2 小时"},    {29 * day, "29 天"},
        {30 * day, "1 个月"},     {year, "1 年"},      {99.9 * year, "99 年"},
        {100 * year, "几个世纪"}, {std::numeric_limits<double>::infinity(), "几个世纪"},
    };
    // Units are rounded down: 59.9 s gives "59 秒" and 3599 s gives "59 分钟". Below 1 s, and NaN,
    // read as under a second; 100 years and more, including infinity, read as centuries.
    for (const Case& c : cases) EXPECT_EQ(ui::GuessTimeText(c.seconds), c.text) << c.seconds;
}

// English windows get the words in English, whole words and patterns alike.
TEST(GuessTimeText, SpeaksTheWindowsLanguage) {
    platform::SetLanguage(platform::Language::kEnglish);
    EXPECT_EQ(ui::GuessTimeText(0.5), "less than a second");
    EXPECT_EQ(ui::GuessTimeText(7200), "2 hours");
    EXPECT_EQ(ui::GuessTimeText(1e12), "centuries");
    // Language is global, so it is set back to Chinese for the tests that follow.
    platform::SetLanguage(platform::Language::kChinese);
}

}  // namespace
}  // namespace librarytest
