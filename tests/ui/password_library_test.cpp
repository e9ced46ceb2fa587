// The password library on a real vault: editor, delete, export, sorting,
// clipboard, generator, address rule, overlay and search.
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "kit/controls/menu.h"
#include "kit/window.h"
#include "window_fixture.h"
#include "ui/library_texts.h"

namespace librarytest {
namespace {

using namespace DuiLib;
namespace in = DuiLib::input;

// Adds password-page helpers on top of the shared library fixture. Every helper works through the
// real main window.
class PasswordLibraryTest : public LibraryTest {
  protected:
    void ShowRoot() {
        main->passwords().Show();
        in::Flush();
    }
    // Types the five editor fields in their on-screen order. Each field's old text is replaced,
    // and an empty string leaves that field empty.
    void Fill(const std::string& title, const std::string& user, const std::string& password,
              const std::string& address, const std::string& note) {
        TypeInto("editTitle", title);
        TypeInto("editUserName", user);
        TypeInto("editPassword", password);
        TypeInto("editAddress", address);
        TypeInto("editNote", note);
    }
    // Clears the selection first, so the rows listed end up as exactly the selected set. An empty
    // list leaves no row selected.
    void SelectRows(std::initializer_list<int> rows) {
        Items()->UnSelectAllItems();
        for (int r : rows) Items()->SelectMultiItem(r);
    }
    // User names and passwords on disk are read through this helper, while titles and notes are
    // read through Text. It returns whatever DecryptField wrote into the local string.
    std::string Secret(vault::Vault& v, const std::string& cipher) {
        std::string text;
        v.DecryptField(cipher, &text);
        return text;
    }
};

TEST_F(PasswordLibraryTest, SavingAddsOrChangesEntriesAndStoresEmptyFieldsAsAbsent) {
    ShowRoot();
    // Five empty fields: refused.
    ClickOn("btnSaveItem");
    // Saving with all five fields empty is refused with a single message and adds no entry.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{ui::texts::kAllFieldsEmpty});
    // Only a note: a new entry with an empty title.
    Fill("", "", "", "", "just a note");
    ClickOn("btnSaveItem");
    // Typed through the editor, Enter in the note saves.
    Fill("Mail 邮箱", "me@example.com", "pw,1", "https://mail.example.com", "");
    // Fill left the note empty, so the note is typed on its own here. This way the Enter key is
    // pressed while the note field has the focus.
    TypeInto("editNote", "n");
    in::Key(main, VK_RETURN);
    in::Flush();
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"", "Mail 邮箱"}));
    // A stored password shows as eight asterisks, whatever its length. An absent password shows as
    // an empty cell.
    EXPECT_EQ(Column(Items(), "item_password"), (std::vector<std::string>{"", "********"}));
    // Choosing the row loads it; emptying the user name and password stores them absent.
    Items()->SelectItem(1, false, true);
    in::Flush();
    EXPECT_EQ(Find<CEditUI>("editUserName")->GetText(), "me@example.com");
    TypeInto("editUserName", "");
    TypeInto("editPassword", "");
    ClickOn("btnSaveItem");
    EXPECT_EQ(Column(Items(), "item_password"), (std::vector<std::string>{"", ""}));
    auto disk = OnDisk();
    ASSERT_EQ(disk->entries().size(), 2u);
    const vault::PasswordEntry& first = disk->entries().front();
    EXPECT_EQ(Text(first.title), "");
    EXPECT_EQ(Text(first.note), "just a note");
    const vault::PasswordEntry& second = disk->entries().back();
    EXPECT_EQ(Text(second.title), "Mail 邮箱");
    // These fields are checked raw, without decrypting them: after they were emptied and saved,
    // nothing at all is stored for them.
    EXPECT_TRUE(second.userName.empty());
    EXPECT_TRUE(second.password.empty());
    EXPECT_EQ(Text(second.note), "n");
    EXPECT_EQ(Find<CLabelUI>("labelStatusBar")->GetText(), "共 2 条目, 0 个文件");
}

TEST_F(PasswordLibraryTest, SecretsOverTheirByteLimitAreRefusedNeverCut) {
    ShowRoot();
    std::string chinese128;
    // Each character is 3 bytes in this UTF-8 source, which is why 127 characters are cut at 127 *
    // 3 bytes. Stored, each takes 2 bytes, so 128 characters take 256 bytes and 127 take 254.
    // Together with the 256-refused and 255-accepted password cases, this places the limit at 255
    // stored bytes.
    for (int i = 0; i < 128; ++i) chinese128 += "密";  // 256 stored bytes
    std::string chinese127 = chinese128.substr(0, 127 * 3);
    const std::string generated = "Xk9!" + std::string(60, 'q');  // a website's 64 characters
    struct Case {
        std::string user, password;
        const char* message;
    } cases[] = {
        {chinese128, "", ui::texts::kUserNameTooLong},
        {"", std::string(256, 'p'), ui::texts::kPasswordTooLong},
        {std::string(300, 'u'), "", ui::texts::kUserNameTooLong},
        {chinese127, std::string(255, 'p'), nullptr},
        {std::string(255, 'u'), generated, nullptr},
    };
    for (const Case& c : cases) {
        // The editor is cleared before each case, so every accepted save adds a new entry. Only
        // the last two cases are accepted, which gives the two entries checked below.
        main->passwords().ClearEditor();
        // Typed through the desktop's field, as a paste arrives.
        TypeInto("editTitle", "t");
        TypeInto("editUserName", c.user);
        TypeInto("editPassword", c.password);
        ClickOn("btnSaveItem");
        auto messages = TakeMessages();
        if (c.message) {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
            // Nothing lost: the fields keep the whole text.
            EXPECT_EQ(Find<CEditUI>("editUserName")->GetText(), c.user);
            EXPECT_EQ(Find<CEditUI>("editPassword")->GetText(), c.password);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
    auto disk = OnDisk();
    ASSERT_EQ(disk->entries().size(), 2u);
    EXPECT_EQ(Secret(*disk, disk->entries().front().userName), chinese127);
    EXPECT_EQ(Secret(*disk, disk->entries().front().password), std::string(255, 'p'));
    EXPECT_EQ(Secret(*disk, disk->entries().back().userName), std::string(255, 'u'));
    EXPECT_EQ(Secret(*disk, disk->entries().back().password), generated);
}

TEST_F(PasswordLibraryTest, SavingAChangedEntryShowsItsOwnGroup) {
    const vault::GroupRecord* a = AddGroup(1, "A");
    const int32_t aId = a->id;
    AddGroup(1, "B");
    ASSERT_TRUE(app->vault.AddEntry(aId, "in A", "u", "p", "", ""));
    Reload();
    ShowRoot();
    Tree(1)->SelectItem(NodeIndex(1, "A"), false, true);
    in::Flush();
    Items()->SelectItem(0, false, true);
    in::Flush();
    // The editor is now empty, so choosing A again and row 0 reloads the stored entry.
    Tree(1)->SelectItem(NodeIndex(1, "B"), false, true);  // clears the editor
    in::Flush();
    EXPECT_EQ(Find<CEditUI>("editTitle")->GetText(), "");
    Tree(1)->SelectItem(NodeIndex(1, "A"), false, true);
    in::Flush();
    Items()->SelectItem(0, false, true);
    in::Flush();
    // SetText changes the field without any typing or key events. The title is the only change
    // made before saving.
    main->pm().FindControl("editTitle")->SetText("renamed");
    // With no tree group chosen at save time, the list can only follow the saved entry's own
    // group.
    Tree(1)->UnSelectAllItems();
    ClickOn("btnSaveItem");
    EXPECT_EQ(main->passwords().shownGroup(), aId);
    EXPECT_EQ(Column(Items(), "item_title"), std::vector<std::string>{"renamed"});
}

// Unsaved editor text is never dropped by choosing something else: the
// person saves it, discards it, or stays on the edited entry.
TEST_F(PasswordLibraryTest, LeavingAnEditedEntryAsksToSaveDiscardOrStay) {
    const int32_t aId = AddGroup(1, "A")->id;
    AddGroup(1, "B");
    ASSERT_TRUE(app->vault.AddEntry(aId, "alpha", "", "p", "", ""));
    ASSERT_TRUE(app->vault.AddEntry(aId, "beta", "", "p", "", ""));
    Reload();
    ShowRoot();
    const std::function<void()> leaves[] = {
        // The note cell: a pressed title cell shows its text over itself.
        [&] { ClickOn(main->pm().FindSubControlByName(Items()->GetItemAt(1), "item_note")); },
        [&] { ClickOn(Tree(1)->GetItemAt(NodeIndex(1, "B"))); },
        [&] { ClickOn("optFileLib"); },
        [&] { TypeInto("editSearch", "b"); },  // finds only beta
    };
    const char* names[] = {"another row", "another group", "the file library", "a search"};
    // Runs every way of leaving with every answer, 4 × 3 = 12 runs. Each run starts from the same
    // state: search ended, password library, group A, row 0 with title "alpha".
    for (int leave = 0; leave < 4; ++leave) {
        for (int answer : {IDCANCEL, IDNO, IDYES}) {
            SCOPED_TRACE(std::string(names[leave]) + " answered " + std::to_string(answer));
            main->passwords().EndSearch();
            ClickOn("optItemLib");
            ClickOn(Tree(1)->GetItemAt(NodeIndex(1, "A")));
            Items()->SelectItem(0, false, true);
            in::Flush();
            ASSERT_EQ(Find<CEditUI>("editTitle")->GetText(), "alpha");
            TypeInto("editTitle", "alpha2");
            // Drops messages from the setup clicks, so the check below sees only the save
            // question.
            TakeMessages();
            dialogs->answers = {answer};
            leaves[leave]();
            Settle();
            EXPECT_EQ(TakeMessages(), std::vector<std::string>{ui::texts::kAskSaveEntry});
            auto disk = OnDisk();
            // The first entry on disk is "alpha", and only the IDYES answer writes the typed
            // "alpha2".
            EXPECT_EQ(Text(disk->entries().front().title), answer == IDYES ? "alpha2" : "alpha");
            if (answer == IDCANCEL) {
                // Still on the edited entry: its text, its row, its group, its library.
                EXPECT_EQ(Find<CEditUI>("editTitle")->GetText(), "alpha2");
                EXPECT_EQ(Items()->GetCurSel(), 0);
                EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"alpha", "beta"}));
                EXPECT_EQ(Tree(1)->GetCurSel(), NodeIndex(1, "A"));
                EXPECT_TRUE(Find<COptionUI>("optItemLib")->IsSelected());
                EXPECT_FALSE(Find<COptionUI>("optFileLib")->IsSelected());
                EXPECT_EQ(main->groups().shown(), ui::Library::kPasswords);
                // Puts back the stored text, so the editor holds no unsaved change when the next
                // run starts.
                TypeInto("editTitle", "alpha");  // back as stored
            } else {
                EXPECT_NE(Find<CEditUI>("editTitle")->GetText(), "alpha2");
                // After a save, the stored title is "alpha2". It is set back to "alpha" here
                // because the next run asserts that row 0 shows "alpha".
                if (answer == IDYES) {
                    ClickOn("optItemLib");
                    ClickOn(Tree(1)->GetItemAt(NodeIndex(1, "A")));
                    Items()->SelectItem(0, false, true);
                    in::Flush();
                    TypeInto("editTitle", "alpha");
                    ClickOn("btnSaveItem");
                }
            }
        }
    }
}

TEST_F(PasswordLibraryTest, DeletingSelectedRowsAsksAndRemovesThemInOneWrite) {
    for (const char* t : {"a", "b", "c", "d"}) ASSERT_TRUE(app->vault.AddEntry(1, t, "", "x", "", ""));
    Reload();
    ShowRoot();
    ClickOn("btnDeleteItem");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{ui::texts::kSelectEntriesToDelete});
    // Rows 1 and 3 hold "b" and "d". The question lists the titles of the chosen rows under its
    // opening line, one per line.
    SelectRows({1, 3});
    dialogs->answers = {IDCANCEL};
    ClickOn("btnDeleteItem");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"删除这 2 个密码条目？\r\n\r\nb\r\nd"});
    EXPECT_EQ(OnDisk()->entries().size(), 4u);
    SelectRows({1, 3});
    dialogs->answers = {IDOK};
    // Calls the delete action directly with IDOK queued. A single disk read afterwards shows both
    // rows gone.
    main->passwords().DeleteSelected();
    in::Flush();
    EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"a", "c"}));
    auto disk = OnDisk();
    ASSERT_EQ(disk->entries().size(), 2u);
    EXPECT_EQ(Text(disk->entries().back().title), "c");
}

TEST_F(PasswordLibraryTest, ExportWritesOneLinePerSelectedEntryPrivatelyAndReplacesTheFile) {
    ASSERT_TRUE(app->vault.AddEntry(1, "Bank", "alice", "pw1", "https://bank.example", "note 1"));
    ASSERT_TRUE(app->vault.AddEntry(1, "Shop, online", "", "pw2", "", ""));
    ASSERT_TRUE(app->vault.AddEntry(1, "论坛", "李", "", "http://bbs.example", ""));
    ASSERT_TRUE(app->vault.AddEntry(1, "say \"hi\"", "two\nlines", "p\"w", "", ""));
    Reload();
    ShowRoot();
    ClickOn("btnExportItem");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{ui::texts::kSelectEntriesToExport});
    // The target already exists with other content, so the exact text read back shows the file was
    // replaced rather than added to.
    const std::string target = WriteFile("MyPassword.txt", "old contents that must go");
    SelectRows({0, 1, 2, 3});
    dialogs->saved = {target};
    ClickOn("btnExportItem");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"已成功导出 4 条信息到\r\n\r\n" + target +
                                                       "，请妥善保管。"});
    // Fields with a comma, a quote or a line break are quoted, so every line
    // keeps its four columns; the others are written as they are.
    EXPECT_EQ(ReadAll(target),
              "Bank,alice,pw1,https://bank.example\r\n"
              "\"Shop, online\",,pw2,\r\n"
              "论坛,李,,http://bbs.example\r\n"
              "\"say \"\"hi\"\"\",\"two\nlines\",\"p\"\"w\",\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The save-file request is second to last because the success message was recorded after it.
    const DialogRecord& request = dialogs->records[dialogs->records.size() - 2];
    EXPECT_EQ(request.file.proposedName, "MyPassword.txt");
    EXPECT_EQ(request.file.title, "导出密码条目");
    // A folder that does not exist: the file cannot be created, and that is said.
    dialogs->saved = {dir + "/missing/MyPassword.txt"};
    main->passwords().ExportSelected();
    // The cause names the chosen folder, not the hidden file written first.
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{ui::texts::kExportCannotCreate + dir + "/missing/MyPassword.txt" +
                                       "\r\n\r\n文件夹“" + dir + "/missing”已不存在"});
    // Cancelling the dialog does nothing.
    main->passwords().ExportSelected();
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(PasswordLibraryTest, HeadersSortTheirColumnBothWaysAndOthersDoNot) {
    struct Row {
        const char* title;
        const char* user;
        const char* address;
    } rows[] = {{"beta", "Zoe", "https://b"}, {"Alpha", "adam", ""}, {"gamma", "Émile", "HTTPS://A"}};
    for (const Row& r : rows) ASSERT_TRUE(app->vault.AddEntry(1, r.title, r.user, "", r.address, ""));
    Reload();
    ShowRoot();
    struct Case {
        const char* header;
        const char* column;
        std::vector<std::string> ascending;
    } cases[] = {
        {"header_item_title", "item_title", {"Alpha", "beta", "gamma"}},
        {"header_item_username", "item_username", {"adam", "Zoe", "Émile"}},
        {"header_item_address", "item_address", {"", "https://b", "HTTPS://A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Refills the list from group 1 before each case, so every header starts from an unsorted
        // list and its first click sorts ascending.
        main->passwords().Fill(1);
        ClickOn(c.header);
        std::vector<std::string> up = Column(Items(), c.column);
        const std::string upText = Find<CControlUI>(c.header)->GetText();
        ClickOn(c.header);
        std::vector<std::string> down = Column(Items(), c.column);
        // The header shows the direction; the others show none.
        EXPECT_EQ(upText.substr(upText.size() - 4), " ▲");
        const std::string downText = Find<CControlUI>(c.header)->GetText();
        EXPECT_EQ(downText.substr(downText.size() - 4), " ▼");
        for (const char* other : {"header_item_title", "header_item_username", "header_item_address"})
            if (std::string(other) != c.header) {
                EXPECT_EQ(Find<CControlUI>(other)->GetText().find("▲"), std::string::npos) << other;
            }
        std::vector<std::string> expectedDown(c.ascending.rbegin(), c.ascending.rend());
        if (std::string(c.header) == "header_item_address") {
            EXPECT_EQ(up, (std::vector<std::string>{"", "HTTPS://A", "https://b"}));
        } else {
            EXPECT_EQ(up, c.ascending);
            EXPECT_EQ(down, expectedDown);
        }
    }
    main->passwords().Fill(1);
    // The password header does not sort, so the rows keep the order in which they were added.
    ClickOn("header_item_password");
    EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"beta", "Alpha", "gamma"}));
}

// Sort keys are made once per fill: sorting again reuses them, and an entry
// changed in place (same record, same row count) sorts by its new text
// after the refill that follows every change.
TEST_F(PasswordLibraryTest, SortingAfterAChangeUsesTheNewTexts) {
    const vault::PasswordEntry* first = app->vault.AddEntry(1, "one", "bob", "", "", "");
    ASSERT_TRUE(first);
    ASSERT_TRUE(app->vault.AddEntry(1, "two", "carol", "", "", ""));
    Reload();
    ShowRoot();
    ClickOn("header_item_username");
    EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"one", "two"}));
    // The record is edited in place: its user name changes from bob to dave. The refill on the
    // next line rebuilds the sort keys from the new text.
    ASSERT_TRUE(app->vault.EditEntry(first, "one", "dave", "", "", ""));
    main->passwords().Fill(1);
    // The username column is still the sorted one, so this click turns the order descending. With
    // dave and carol that gives "one" first. The next, ascending click gives carol first, which
    // shows the new text is used; the old key "bob" would have kept "one" first.
    ClickOn("header_item_username");  // descending now: dave, carol
    EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"one", "two"}));
    ClickOn("header_item_username");
    EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"two", "one"}));
}

TEST_F(PasswordLibraryTest, CopiedPasswordsAreMarkedAndClearedOnlyWhileStillOnTheClipboard) {
    ASSERT_TRUE(app->vault.AddEntry(1, "with", "", "row-secret", "", ""));
    ASSERT_TRUE(app->vault.AddEntry(1, "without", "", "", "", ""));
    Reload();
    ShowRoot();
    // A known value put on the clipboard first, so a copy that does nothing can be detected.
    SetClipboardText("before");
    // menuCopyPwd on a row without a password keeps the clipboard.
    Items()->SelectItem(1, false, true);
    main->OnMenuCommand("menuCopyPwd");
    EXPECT_EQ(GetClipboardText(), "before");
    Items()->SelectItem(0, false, true);
    main->OnMenuCommand("menuCopyPwd");
    EXPECT_EQ(GetClipboardText(), "row-secret");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The copied data carries an extra format marking the text as a secret.
    EXPECT_EQ(data->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    main->passwords().ClearClipboardSecret();
    EXPECT_EQ(GetClipboardText(), "");
    // From the editor, then the clipboard changes: the clearing leaves it alone.
    TypeInto("editPassword", "typed-secret");
    ClickOn("btnCopyPwd");
    EXPECT_EQ(GetClipboardText(), "typed-secret");
    // Another program's text replaces the copied secret. Clearing then leaves the clipboard alone,
    // because it no longer holds the secret.
    SetClipboardText("copied later");
    main->passwords().ClearClipboardSecret();
    EXPECT_EQ(GetClipboardText(), "copied later");
    // The timer of [config] clipclear clears it.
    app->clipClearSeconds = 1;
    ClickOn("btnCopyPwd");
    EXPECT_EQ(GetClipboardText(), "typed-secret");
    // Waits up to 5 seconds, flushing every 20 ms so the 1-second clear timer can fire on the
    // window's loop.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (GetClipboardText() == "typed-secret" && std::chrono::steady_clock::now() < until) {
        in::Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(GetClipboardText(), "");
}

// "复制密码" from a right-click, or from a row's "…", copies the password of
// that row, not of the row selected before.
TEST_F(PasswordLibraryTest, RowMenuCopiesThePasswordOfTheRowItOpenedOn) {
    for (const char* t : {"a", "b", "c"})
        ASSERT_TRUE(app->vault.AddEntry(1, t, "", std::string("pw-") + t, "", ""));
    Reload();
    ShowRoot();
    struct Case {
        std::vector<int> selected;
        int row;
        bool viaMore;
        const char* copied;
    } cases[] = {{{0}, 2, true, "pw-c"},
                 {{0}, 1, true, "pw-b"},
                 {{0}, 1, false, "pw-b"},
                 {{0, 1}, 2, false, "pw-c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied);
        // Each case begins from an empty selection and then selects only the rows it lists. The
        // menu is opened on a row that need not be among them.
        SelectRows({});
        for (int row : c.selected) Items()->SelectMultiItem(row);
        CControlUI* row = Items()->GetItemAt(c.row);
        if (c.viaMore)
            ClickOn(main->pm().FindSubControlByName(row, "item_btnMore"));
        else
            in::RightClick(main, in::Center(row->GetPos()));
        Settle();
        // Takes whichever menu the click or the "…" button opened. Both paths must also make the
        // row they opened on selected.
        CMenuWnd* menu = CMenuWnd::Current();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->Choose("menuCopyPwd"));
        Settle();
        EXPECT_EQ(GetClipboardText(), c.copied);
        EXPECT_TRUE(Items()->IsSelectedIndex(c.row));
    }
    main->passwords().ClearClipboardSecret();
}

// The library's keys act as their buttons and menus do, on the current entry.
TEST_F(PasswordLibraryTest, ShortcutKeysActOnTheCurrentEntry) {
    ASSERT_TRUE(app->vault.AddEntry(1, "a", "user-a", "pw-a", "", ""));
    ASSERT_TRUE(app->vault.AddEntry(1, "b", "user-b", "pw-b", "", ""));
    Reload();
    ShowRoot();
    // Clicking row 1's title makes entry "b" the current one for all of the keys below.
    ClickOn(main->pm().FindSubControlByName(Items()->GetItemAt(1), "item_title"));
    auto focused = [&] { return main->pm().GetFocus() ? main->pm().GetFocus()->GetName() : ""; };
    struct Case {
        int vk;
        const char* typed;  // typed into the focus afterwards
        std::function<void()> check;
    } cases[] = {
        {'C', "", [&] { EXPECT_EQ(GetClipboardText(), "pw-b"); }},
        {'B', "", [&] { EXPECT_EQ(GetClipboardText(), "user-b"); }},
        {'F', "", [&] { EXPECT_EQ(focused(), "editSearch"); }},
        {'N', "new one",
         [&] {
             EXPECT_EQ(focused(), "editTitle");
             EXPECT_EQ(Find<CEditUI>("editUserName")->GetText(), "");
         }},
        {'S', "", [&] { EXPECT_EQ(Text(OnDisk()->entries().back().title), "new one"); }},
    };
    // The cases build on each other in order. Ctrl+N empties the editor and focuses the title, the
    // typed "new one" becomes its title, and Ctrl+S then saves it as the last entry on disk.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.vk)));
        in::Key(main, c.vk, in::kCtrl);
        Settle();
        if (*c.typed) {
            in::Type(main, c.typed);
            Settle();
        }
        c.check();
    }
    main->passwords().ClearClipboardSecret();
    // Ctrl+L locks.
    in::Key(main, 'L', in::kCtrl);
    Settle();
    EXPECT_EQ(app->vault.state(), vault::VaultState::Locked);
}

TEST_F(PasswordLibraryTest, GeneratorFillsTwentyCharactersOfTheAlphabetAndShowToggles) {
    ShowRoot();
    const std::string alphabet =
        "0123456789qazwsxedcrfvtgbyhnujmikolpQAZXSWEDCVFRTGBNHYUJMKIOLP!@#$%^&*()_+-=";
    std::set<std::string> seen;
    // Every click yields exactly 20 characters from the alphabet. Twenty distinct values out of
    // twenty clicks shows each click makes a new password.
    for (int i = 0; i < 20; ++i) {
        ClickOn("btnGeneratePwd");
        std::string pw = Find<CEditUI>("editPassword")->GetText();
        ASSERT_EQ(pw.size(), 20u);
        EXPECT_EQ(pw.find_first_not_of(alphabet), std::string::npos) << pw;
        seen.insert(pw);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_TRUE(OnDisk()->entries().empty());  // nothing saved
    auto* edit = Find<CEditUI>("editPassword");
    ASSERT_TRUE(edit->IsPasswordMode());
    ClickOn("optShowPassword");
    EXPECT_FALSE(edit->IsPasswordMode());
    EXPECT_TRUE(Find<COptionUI>("optShowPassword")->IsSelected());
    ClickOn("optShowPassword");
    EXPECT_TRUE(edit->IsPasswordMode());
}

TEST_F(PasswordLibraryTest, OnlyWebAddressesAreHandedToTheBrowser) {
    ShowRoot();
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {
        {"http://a.c", false},  // 10 bytes
        {"http://a.cn", true},  {"https://a", true}, {"HTTPS://example.com", false},
        {"example.com", false}, {"ftp://example.com", false},
        {"https://x.example/?q=$(touch /tmp/pwned);x", true},
    };
    for (const Case& c : cases) {
        opened.clear();
        Find<CEditUI>("editAddress")->SetText(c.address);
        ClickOn("btnUrlGo");
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.address;
        if (c.opens && !opened.empty()) {
            EXPECT_EQ(opened[0], c.address);
        }
    }
    EXPECT_TRUE(TakeMessages().empty());
    // No opener on this desktop: said in the window's words, with the address.
    app->openWithDefaultApp = [](const std::string&) {
        return platform::Status::NotFound("xdg-open is not installed");
    };
    Find<CEditUI>("editAddress")->SetText("https://a.example");
    ClickOn("btnUrlGo");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"没有设置用来打开“https://a.example”的程序"});
}

TEST_F(PasswordLibraryTest, PressingACellShowsItsFullTextAndBelowTheRowsClearsTheEditor) {
    ASSERT_TRUE(app->vault.AddEntry(1, "Bank", "alice", "p@ss", "https://bank", ""));
    Reload();
    ShowRoot();
    CControlUI* row = Items()->GetItemAt(0);
    CControlUI* cell = main->pm().FindSubControlByName(row, "item_password");
    ClickOn(cell);
    // The row under the overlay still receives the press: it is selected and its entry loaded.
    EXPECT_EQ(Items()->GetSelectItemCount(), 1);  // the overlay does not hide the row from the press
    auto* overlay = Find<CEditUI>("editMovable");
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_EQ(overlay->GetText(), "p@ss");
    EXPECT_EQ(overlay->GetPos().left, cell->GetPos().left);
    EXPECT_EQ(Find<CEditUI>("editTitle")->GetText(), "Bank");
    RECT list = Items()->GetPos();
    // Clicks 100 px in from the left and 20 px above the list's bottom. With a single row, that
    // point lies below every row.
    in::Click(main, POINT{list.left + 100, list.bottom - 20});
    in::Flush();
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_EQ(Items()->GetSelectItemCount(), 0);
    EXPECT_EQ(Find<CEditUI>("editTitle")->GetText(), "");
}

// The overlay belongs to the cell it was placed on: a sort, a scroll, a press
// on another row or that row's "…" hide it, and it never reappears elsewhere.
TEST_F(PasswordLibraryTest, TheOverlayHidesWhenItsCellMovesOrAnotherRowIsPressed) {
    // Thirty rows are enough for the list to scroll, which the wheel case needs. The snprintf call
    // writes "t00" to "t29", which fits the 8-byte buffer.
    for (int i = 0; i < 30; ++i) {
        char title[8];
        std::snprintf(title, sizeof title, "t%02d", i);
        ASSERT_TRUE(app->vault.AddEntry(1, title, "", std::string("pw") + title, "", "n"));
    }
    Reload();
    ShowRoot();
    auto* overlay = Find<CEditUI>("editMovable");
    auto cell = [&](int row, const char* name) {
        return main->pm().FindSubControlByName(Items()->GetItemAt(row), name);
    };
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"header click", [&] { ClickOn("header_item_title"); }},
        {"another row's note", [&] { ClickOn(cell(1, "item_note")); }},
        {"another row's …", [&] { ClickOn(cell(1, "item_btnMore")); }},
        {"wheel", [&] { in::Wheel(main, in::Center(Items()->GetPos()), -3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts scrolled to the top with the overlay on row 0's password. Afterwards,
        // any menu the case opened is closed.
        Items()->SetScrollPos(SIZE{0, 0});
        ClickOn(cell(0, "item_password"));
        Settle();
        ASSERT_TRUE(overlay->IsVisible());
        const std::string shown = overlay->GetText();
        c.act();
        Settle();
        EXPECT_FALSE(overlay->IsVisible()) << "still shows " << shown;
        if (CMenuWnd* menu = CMenuWnd::Current()) menu->Close(IDCANCEL);
        Settle();
    }
    // Pressing another row's password cell moves it there, with that row's text.
    Items()->SetScrollPos(SIZE{0, 0});  // only the rows in view have cells
    Settle();
    ClickOn(cell(0, "item_password"));
    Settle();
    ClickOn(cell(2, "item_password"));
    Settle();
    ASSERT_TRUE(overlay->IsVisible());
    EXPECT_EQ(overlay->GetPos().top, cell(2, "item_password")->GetPos().top);
    // The header-click case left the list sorted, so row 2's title is read from the list rather
    // than assumed.
    EXPECT_EQ(overlay->GetText(), std::string("pw") + Column(Items(), "item_title")[2]);
}

TEST_F(PasswordLibraryTest, SearchFindsEntriesOfEveryGroupButNeverByPassword) {
    const vault::GroupRecord* g = AddGroup(1, "Deep");
    ASSERT_TRUE(app->vault.AddEntry(1, "Weibo 微博", "weibo_user", "Hidden-Secret", "https://weibo.com", ""));
    ASSERT_TRUE(app->vault.AddEntry(g->id, "Mail", "ALICE", "x", "https://mail.example", "工作邮箱"));
    ASSERT_TRUE(app->vault.AddEntry(g->id, "Straße", "", "", "", "Ärger"));
    Reload();
    ShowRoot();
    struct Case {
        const char* query;
        std::vector<std::string> titles;
    } cases[] = {
        {"alice", {"Mail"}},
        {"微博", {"Weibo 微博"}},
        {"邮箱", {"Mail"}},
        {"STRASSE", {}},
        {"ärger", {"Straße"}},
        {"https", {"Weibo 微博", "Mail"}},
        {"https mail", {"Mail"}},
        {"hidden-secret", {}},
        {"", {"Weibo 微博"}},  // cleared: the chosen group (the root) again
    };
    for (const Case& c : cases) {
        TypeInto("editSearch", c.query);
        // The empty query is also passed straight to Search, so the list returns to the chosen
        // group, the root, which holds only one entry.
        if (!*c.query) main->passwords().Search("");
        EXPECT_EQ(Column(Items(), "item_title"), c.titles) << c.query;
    }
    // Typing on narrows; choosing a group ends the search.
    TypeInto("editSearch", "https");
    in::Type(main, "://m");
    in::Flush();
    EXPECT_EQ(Column(Items(), "item_title"), std::vector<std::string>{"Mail"});
    Tree(1)->SelectItem(NodeIndex(1, "Deep"), false, true);
    in::Flush();
    EXPECT_EQ(Find<CEditUI>("editSearch")->GetText(), "");
    EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"Mail", "Straße"}));
}

// Search results come from every group: each names its group in its
// title's tooltip. Saving a result keeps the search shown and the tree's
// group chosen, so ending the search shows the group the tree shows.
TEST_F(PasswordLibraryTest, SearchResultsNameTheirGroupAndASaveKeepsTreeAndListInStep) {
    // "Deep" lies inside "Work", which lies inside the root, so its tooltip shows the two-level
    // path.
    const int32_t deep = AddGroup(AddGroup(1, "Work")->id, "Deep")->id;
    ASSERT_TRUE(app->vault.AddEntry(1, "Bank", "", "p", "", ""));
    ASSERT_TRUE(app->vault.AddEntry(deep, "Mail", "", "p", "", ""));
    Reload();
    ShowRoot();
    Tree(1)->SelectItem(NodeIndex(1, "Work"), false, true);
    in::Flush();
    const int32_t work = main->passwords().shownGroup();
    ASSERT_NE(work, deep);
    // "a" matches the titles "Bank" and "Mail", found in two different groups while "Work" is
    // chosen in the tree.
    TypeInto("editSearch", "a");  // Bank and Mail
    ASSERT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"Bank", "Mail"}));
    auto tooltip = [&](int row) {
        return main->pm().FindSubControlByName(Items()->GetItemAt(row), "item_title")->GetToolTip();
    };
    EXPECT_EQ(tooltip(0), "Bank\n所在分组：（顶层）");
    EXPECT_EQ(tooltip(1), "Mail\n所在分组：Work / Deep");

    ClickOn(main->pm().FindSubControlByName(Items()->GetItemAt(1), "item_title"));
    ASSERT_EQ(Find<CEditUI>("editTitle")->GetText(), "Mail");
    TypeInto("editNote", "changed");
    // A save made while search results are shown keeps the query and the results. The shown group
    // stays "Work", not the saved entry's group.
    ClickOn("btnSaveItem");
    EXPECT_EQ(Find<CEditUI>("editSearch")->GetText(), "a");
    EXPECT_EQ(Column(Items(), "item_title"), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_EQ(main->passwords().shownGroup(), work);
    ClickOn("btnClearSearch");
    EXPECT_EQ(main->groups().SelectedGroupId(ui::Library::kPasswords), work);
    EXPECT_EQ(main->passwords().shownGroup(), work);
    EXPECT_TRUE(Column(Items(), "item_title").empty());  // Work itself holds no entry
}

}  // namespace
}  // namespace librarytest

namespace librarytest {
namespace {

// A change the vault cannot write (here: the index would pass its 1,024,000
// bytes) is said, and the window shows what the disk holds.
TEST_F(PasswordLibraryTest, ChangesThatCannotBeWrittenAreSaidAndNothingIsShownThatTheDiskLacks) {
    // Four notes of 240000 bytes come to 960000. A fifth one would bring the notes to 1200000
    // bytes, past the 1,024,000 limit.
    const std::string big(240000, 'n');
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(app->vault.AddEntry(1, "big " + std::to_string(i), "", "", "", big));
    Reload();
    ShowRoot();
    TakeMessages();
    Fill("one too many", "u", "p", "", "");
    Find<CEditUI>("editNote")->SetText(big);
    ClickOn("btnSaveItem");
    auto messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 checks that the message starts with the save-failed text. Any cause
    // may follow it.
    EXPECT_EQ(messages[0].rfind(ui::texts::kSaveFailed, 0), 0u);
    EXPECT_EQ(Find<CEditUI>("editTitle")->GetText(), "one too many");  // typed text kept
    EXPECT_EQ(Items()->GetCount(), 4);
    EXPECT_EQ(OnDisk()->entries().size(), 4u);
    // Filled to 20 bytes below the limit: a group that cannot be written gets no node.
    const vault::VaultHeader& h = app->vault.header();
    // The entry's note length is worked out from the vault's own byte counts, so the index ends 20
    // bytes below the limit, as the comment above says.
    const int64_t used = 80 + h.groupBytes + h.entryBytes;
    ASSERT_TRUE(app->vault.AddEntry(1, "", "", "", "", std::string(1024000 - 20 - used - 45, 'f')));
    main->OnMenuCommand("menuGroupAdd");
    auto* edit = static_cast<CEditUI*>(app->groupEditWnd->pm().FindControl("editName"));
    edit->SetText("no room");
    EXPECT_FALSE(app->groupEditWnd->SaveGroupName());
    messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(ui::texts::kSaveFailed, 0), 0u);
    // The tree is checked for having no node at all, so a group that failed to be written is not
    // shown.
    EXPECT_EQ(Tree(1)->GetCount(), 0);
    EXPECT_TRUE(OnDisk()->groups().empty());
    app->groupEditWnd->Leave();
}

TEST_F(PasswordLibraryTest, DeleteOnARowAsksToDeleteAndEnterMovesThroughTheFields) {
    ASSERT_TRUE(app->vault.AddEntry(1, "Bank", "alice", "pw", "", ""));
    Reload();
    ShowRoot();
    TakeMessages();
    // Pressing the password cell selects the row, so the Delete key below has a current entry.
    ClickOn(main->pm().FindSubControlByName(Items()->GetItemAt(0), "item_password"));
    dialogs->answers = {IDCANCEL};
    // SendMessage delivers the key straight to the window's handler, as a real key press would
    // arrive.
    SendMessage(main, WM_KEYDOWN, VK_DELETE, 0);  // as the window receives the key
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"删除密码条目“Bank”？"});
    // Delete in an edit deletes nothing.
    Find<CEditUI>("editTitle")->SetFocus();
    SendMessage(main, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(OnDisk()->entries().size(), 1u);
    // Starting from the title field, each Enter moves the focus to the next field in editor order,
    // ending on the note.
    for (const char* next : {"editUserName", "editPassword", "editAddress", "editNote"}) {
        in::Key(main, VK_RETURN);
        in::Flush();
        ASSERT_TRUE(main->pm().GetFocus());
        EXPECT_EQ(main->pm().GetFocus()->GetName(), next);
    }
}

}  // namespace
}  // namespace librarytest
