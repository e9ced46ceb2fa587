// Importing exports from the group menu: the summary asked before anything
// is saved, refusals, the outcome on disk, and the export deleted only when
// the person says so.
#include <sys/stat.h>

#include "kit/controls/menu.h"
#include "window_fixture.h"

namespace librarytest {
namespace {

using namespace DuiLib;
namespace in = DuiLib::input;

// A successful stat means something, file or folder, exists at the path.
bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class EntryImportTest : public LibraryTest {
  protected:
    // The password library is shown and input is flushed, so menu commands in every test act on
    // that library.
    void SetUp() override {
        LibraryTest::SetUp();
        main->passwords().Show();
        in::Flush();
    }
    // Runs the group menu's import on `path` with the scripted `answers`;
    // the message texts shown.
    std::vector<std::string> Import(const std::string& path, std::vector<int> answers) {
        // Messages are taken first, so the result holds only this import's. The file chooser and
        // the questions are scripted, and the answers are used in the order the questions come.
        TakeMessages();
        dialogs->opened = {{path}};
        dialogs->answers = std::move(answers);
        main->OnMenuCommand("menuGroupImport");
        Settle();
        return TakeMessages();
    }
    // "group/title user password" of every entry the file holds, in order.
    std::vector<std::string> EntriesOnDisk() {
        // Reads the file on disk, not the window's lists. An entry whose groupId matches no group
        // gets an empty group, so its row starts with "/".
        auto v = OnDisk();
        std::vector<std::string> rows;
        for (const vault::PasswordEntry& e : v->entries()) {
            std::string group, user, password;
            for (const vault::GroupRecord& g : v->groups())
                if (g.id == e.groupId) group = Text(g.name);
            // The user name and the password are stored encrypted and are decrypted for the
            // comparison.
            v->DecryptField(e.userName, &user);
            v->DecryptField(e.password, &password);
            rows.push_back(group + "/" + Text(e.title) + " " + user + " " + password);
        }
        return rows;
    }
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(EntryImportTest, ImportsAfterTheSummaryAndDeletesTheExportOnlyWhenAsked) {
    const std::string keepass =
        "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\n"
        "\"Root/Web\",\"Mail\",\"ann\",\"pw1\",\"https://mail.example\",\"\",\"otpseed\"\n"
        "\"Root/Web/Shops\",\"Shop\",\"bob\",\"pw2\",\"\",\"\",\"\"\n"
        "\"Root\",\"Bank\",\"cy\",\"pw3\",\"\",\"\",\"\",\"extra\"\n";
    const std::string bitwarden = R"({"encrypted": false,
        "folders": [{"id": "f1", "name": "Games"}],
        "items": [{"type": 1, "name": "Steam", "folderId": "f1",
                   "login": {"username": "dee", "password": "pw4"}}]})";
    struct Case {
        const char* file;
        std::string bytes;
        int deleteAnswer;
        std::vector<std::string> inSummary;
        std::vector<std::string> entries;
    } cases[] = {
        {"keepass.csv", keepass, IDYES,
         {"（keepassxc 导出文件）", "新增 2 个密码条目、2 个分组。", "1 行无法导入：",
          "第 4 行：8 fields where the header has 7"},
         {"Web/Mail ann pw1", "Shops/Shop bob pw2"}},
        {"bitwarden.json", bitwarden, IDNO,
         {"（bitwarden-json 导出文件）", "新增 1 个密码条目、1 个分组。"},
         {"Games/Steam dee pw4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = WriteFile(c.file, c.bytes);
        // The count before the import lets the checks below compare only the rows the import
        // appended.
        const size_t before = EntriesOnDisk().size();
        // No: nothing is saved and the export stays.
        std::vector<std::string> messages = Import(path, {IDNO});
        // A No to the summary is the only question asked, and nothing is added.
        ASSERT_EQ(messages.size(), 1u);
        for (const std::string& part : c.inSummary) EXPECT_TRUE(Contains(messages[0], part)) << messages[0];
        EXPECT_EQ(EntriesOnDisk().size(), before);

        // After Yes saves, a second message offers to delete the export, because it keeps the
        // passwords in plain text. The second answer decides whether it is deleted.
        messages = Import(path, {IDYES, c.deleteAnswer});
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_TRUE(Contains(messages[1], "以明文保存着您的密码")) << messages[1];
        std::vector<std::string> rows = EntriesOnDisk();
        ASSERT_EQ(rows.size(), before + c.entries.size());
        EXPECT_EQ(std::vector<std::string>(rows.end() - c.entries.size(), rows.end()), c.entries);
        // The export survives unless the answer to the delete question was Yes.
        EXPECT_EQ(Exists(path), c.deleteAnswer != IDYES);
        // The new entries' group shows in the tree.
        EXPECT_GE(NodeIndex(1, c.entries[0].substr(0, c.entries[0].find('/'))), 0);
    }
    // The KeePassXC note keeps the seed, labelled.
    auto v = OnDisk();
    // The Mail entry's note holds the KeePassXC TOTP column, labelled.
    for (const vault::PasswordEntry& e : v->entries())
        if (Text(e.title) == "Mail") {
            EXPECT_EQ(Text(e.note), "TOTP: otpseed");
        }
}

// Each refusal gives one message that names the file and the reason. The file is kept and nothing
// is added, even though the scripted answers would have said Yes.
TEST_F(EntryImportTest, RefusesWhatIsNotAnExportAndSkipsWhatIsThere) {
    ASSERT_TRUE(app->vault.AddEntry(vault::kPasswordRootId, "Mail", "ann", "pw1", "", ""));
    Reload();
    main->passwords().Show();
    const size_t before = EntriesOnDisk().size();
    struct Case {
        const char* file;
        std::string bytes;
        std::string message;
    } refused[] = {
        {"gbk.csv", "title,password\n\xC4\xE3\xBA\xC3,pw\n", "the file is not UTF-8 text (line 2"},
        {"notes.txt", "shopping list\nmilk\n", "not a known export"},
        {"vault.json", R"({"encrypted": true, "items": []})", "encrypted"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.file);
        const std::string path = WriteFile(c.file, c.bytes);
        std::vector<std::string> messages = Import(path, {IDYES, IDYES});
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(Contains(messages[0], "无法导入“" + path + "”")) << messages[0];
        EXPECT_TRUE(Contains(messages[0], c.message)) << messages[0];
        EXPECT_TRUE(Exists(path));
    }
    EXPECT_EQ(EntriesOnDisk().size(), before);

    // The same entry again is skipped; only the new one is added, into the
    // group chosen in the tree.
    const vault::GroupRecord* work = AddGroup(vault::kPasswordRootId, "Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(app->vault.AddEntry(work->id, "Mail", "ann", "pw1", "", ""));
    Reload();
    main->passwords().Show();
    Tree(1)->SelectItem(NodeIndex(1, "Work"), false, true);
    in::Flush();
    const std::string path = WriteFile("plain.csv", "Title,User,Password\nMail,ann,pw1\nWiki,ann,pw5\n");
    std::vector<std::string> messages = Import(path, {IDYES, IDNO});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(Contains(messages[0], "导入到“Work”")) << messages[0];
    EXPECT_TRUE(Contains(messages[0], "新增 1 个密码条目、0 个分组。")) << messages[0];
    EXPECT_TRUE(Contains(messages[0], "1 个条目保险箱中已有相同的，将跳过。")) << messages[0];
    std::vector<std::string> rows = EntriesOnDisk();
    ASSERT_EQ(rows.size(), before + 2);
    EXPECT_EQ(rows.back(), "Work/Wiki ann pw5");
    EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"Mail", "Wiki"}));
    EXPECT_EQ(Tree(1)->GetCurSel(), NodeIndex(1, "Work"));

    // Everything already there: said, nothing saved, no offer to delete.
    messages = Import(path, {IDYES, IDYES});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(Contains(messages[0], "没有需要导入的新条目")) << messages[0];
    EXPECT_EQ(EntriesOnDisk().size(), before + 2);
    EXPECT_TRUE(Exists(path));
}

TEST_F(EntryImportTest, NamesTheFirstUnreadableRowsAndCountsTheRest) {
    std::string csv = "Title,Password\n";
    for (int i = 0; i < 8; ++i) csv += "t,p,x\n";
    csv += "ok,pw\n";
    std::vector<std::string> messages = Import(WriteFile("rows.csv", csv), {IDNO});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(Contains(messages[0], "8 行无法导入：\r\n第 2 行：")) << messages[0];
    EXPECT_TRUE(Contains(messages[0], "第 6 行：")) << messages[0];
    EXPECT_FALSE(Contains(messages[0], "第 7 行：")) << messages[0];
    EXPECT_TRUE(Contains(messages[0], "……以及另外 3 行")) << messages[0];
}

// The menu is 132 high with the import item and 100 without it. The third case shows the item
// again after a visit to the file library.
TEST_F(EntryImportTest, OnlyThePasswordLibrarysGroupMenuImports) {
    struct Case {
        bool files;
        bool offered;
        int height;
    } cases[] = {{false, true, 132}, {true, false, 100}, {false, true, 132}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files ? "files" : "passwords");
        if (c.files) {
            main->files().Show();
        } else {
            main->passwords().Show();
        }
        Settle();
        ClickOn("btnGroupMore");
        Settle();
        CMenuWnd* menu = CMenuWnd::Current();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetManager().FindControl("menuGroupImport")->IsVisible(), c.offered);
        RECT rc{};
        GetWindowRect(menu, &rc);
        EXPECT_EQ(rc.bottom - rc.top, c.height);
        menu->Close(IDCANCEL);
        Settle();
    }
    // The command itself does nothing in the file library.
    main->files().Show();
    Settle();
    // In the file library the command shows no message and never asks for the scripted file, so it
    // is still waiting in the script.
    dialogs->opened = {{WriteFile("plain.csv", "Title,Password\nMail,pw\n")}};
    TakeMessages();
    main->OnMenuCommand("menuGroupImport");
    Settle();
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(dialogs->opened.size(), 1u);  // no file was asked for
}

}  // namespace
}  // namespace librarytest
