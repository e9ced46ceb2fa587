// The group trees, the group menu and the group editor on a real vault.
#include "window_fixture.h"

#include "ui/library_texts.h"

namespace librarytest {
namespace {

using namespace DuiLib;
namespace in = DuiLib::input;

class GroupTreeTest : public LibraryTest {
  protected:
    ui::CGroupEditWnd* Editor() { return app->groupEditWnd; }
    // Selects a group's node (with the selection event) or none.
    void Choose(int library, const std::string& name) {
        Tree(library)->SelectItem(name.empty() ? -1 : NodeIndex(library, name), false, true);
        in::Flush();
    }
    // Runs a group menu command and, when the editor opens, types and saves.
    std::vector<std::string> Command(const std::string& command, const std::string& typed = "") {
        TakeMessages();
        main->OnMenuCommand(command);
        in::Flush();
        if (IsWindowVisible(Editor())) {
            auto* edit = static_cast<CEditUI*>(Editor()->pm().FindControl("editName"));
            edit->SetText(typed);
            auto* save = Editor()->pm().FindControl("btnSave");
            in::Click(Editor(), in::Center(save->GetPos()));
            in::Flush();
        }
        return TakeMessages();
    }
    std::vector<std::string> NamesUnder(vault::Vault& v, int32_t parent) {
        std::vector<std::string> names;
        for (const vault::GroupRecord& g : v.groups())
            if (g.parentId == parent) names.push_back(Text(g.name));
        return names;
    }
    int32_t IdOf(vault::Vault& v, const std::string& name) {
        for (const vault::GroupRecord& g : v.groups())
            if (Text(g.name) == name) return g.id;
        return 0;
    }
};

TEST_F(GroupTreeTest, TreesFollowTheGroupListWithTailNodesAndCollapsedTopGroups) {
    EXPECT_EQ(Tree(1)->GetCount(), 0);  // no groups: no tail either
    const vault::GroupRecord* work = AddGroup(1, "Work");
    const vault::GroupRecord* mail = AddGroup(work->id, "Mail");
    AddGroup(mail->id, "Old");
    AddGroup(1, "Home");
    AddGroup(2, "Docs");
    Reload();
    main->passwords().Show();  // the tree shown again keeps its collapsed groups
    // Work, Mail, Old, Home, tail.
    ASSERT_EQ(Tree(1)->GetCount(), 5);
    EXPECT_FALSE(Tree(1)->GetItemAt(4)->IsVisible());
    EXPECT_EQ(Tree(1)->GetItemAt(4)->GetTag(), 0u);
    auto* top = static_cast<CTreeNodeUI*>(Tree(1)->GetItemAt(NodeIndex(1, "Work")));
    auto* nested = static_cast<CTreeNodeUI*>(Tree(1)->GetItemAt(NodeIndex(1, "Mail")));
    EXPECT_FALSE(top->IsExpanded());
    EXPECT_TRUE(nested->IsExpanded());
    EXPECT_FALSE(nested->IsVisible());
    top->GetFolderButton()->SetCheck(false);
    EXPECT_TRUE(nested->IsVisible());
    EXPECT_TRUE(Tree(1)->GetItemAt(NodeIndex(1, "Old"))->IsVisible());
    EXPECT_EQ(Tree(2)->GetCount(), 2);
}

TEST_F(GroupTreeTest, NamesAreTrimmedCheckedAgainstSiblingsAndStored) {
    const vault::GroupRecord* work = AddGroup(1, "Work");
    AddGroup(work->id, "WORK");
    AddGroup(1, "Deep");
    Reload();
    struct Case {
        const char* chosen;  // group the menu works on ("" = the root)
        const char* typed;
        const char* message;  // nullptr: accepted
        const char* stored;
    };
    const Case cases[] = {
        {"", " \t ", ui::texts::kGroupNameEmpty, nullptr},
        {"Work", "work", ui::texts::kGroupNameTaken, nullptr},
        {"", "  Home base\t", nullptr, "Home base"},
        {"", "work", ui::texts::kGroupNameTaken, nullptr},
        {"Deep", "Work", nullptr, "Work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " / [" + c.typed + "]");
        main->passwords().Show();
        if (*c.chosen) Choose(1, c.chosen);
        std::vector<std::string> messages = Command("menuGroupAdd", c.typed);
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
            EXPECT_TRUE(IsWindowVisible(Editor()));  // stays open with the text
            Editor()->Leave();
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_FALSE(IsWindowVisible(Editor()));
            auto disk = OnDisk();
            int32_t parent = *c.chosen ? IdOf(*disk, c.chosen) : 1;
            auto names = NamesUnder(*disk, parent);
            EXPECT_NE(std::find(names.begin(), names.end(), c.stored), names.end());
        }
    }
    // 128 Chinese characters are 256 stored bytes: refused, never cut.
    std::string chinese;
    for (int i = 0; i < 128; ++i) chinese += "组";
    main->passwords().Show();
    auto messages = Command("menuGroupAdd", chinese);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], ui::texts::kGroupNameLong);
    Editor()->Leave();
}

TEST_F(GroupTreeTest, RenameChecksSiblingsAndKeepsItsOwnName) {
    AddGroup(1, "Alpha");
    AddGroup(1, "Beta");
    Reload();
    main->passwords().Show();
    Choose(1, "Beta");
    auto messages = Command("menuGroupModify", "ALPHA");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], ui::texts::kGroupNameTaken);
    Editor()->Leave();
    EXPECT_TRUE(Command("menuGroupModify", "BETA").empty());
    EXPECT_EQ(NamesUnder(*OnDisk(), 1), (std::vector<std::string>{"Alpha", "BETA"}));
    auto* node = static_cast<CTreeNodeUI*>(Tree(1)->GetItemAt(NodeIndex(1, "BETA")));
    EXPECT_EQ(node->GetItemText(), "BETA");
    // The name field is not part of the band that drags the dialog.
    main->OnMenuCommand("menuGroupModify");
    CControlUI* field = Editor()->pm().FindControl("editName");
    for (POINT pt : {POINT{field->GetPos().left + 5, field->GetPos().top + 1}, in::Center(field->GetPos())}) {
        ClientToScreen(Editor(), &pt);
        EXPECT_EQ(SendMessage(Editor(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), HTCLIENT);
    }
    Editor()->Leave();
    // "编辑" with nothing selected opens nothing.
    main->passwords().Show();
    main->OnMenuCommand("menuGroupModify");
    EXPECT_FALSE(IsWindowVisible(Editor()));
}

TEST_F(GroupTreeTest, AddingTheFirstTopGroupAddsATailAndSubGroupsGoUnderTheSelection) {
    main->files().Show();
    EXPECT_TRUE(Command("menuGroupAdd", "Photos").empty());
    ASSERT_EQ(Tree(2)->GetCount(), 2);
    EXPECT_FALSE(Tree(2)->GetItemAt(1)->IsVisible());
    Choose(2, "Photos");
    // Collapsed first: the new sub-group opens its parent, whose arrow then
    // says open (a nested parent too).
    auto* photos = static_cast<CTreeNodeUI*>(Tree(2)->GetItemAt(NodeIndex(2, "Photos")));
    photos->GetFolderButton()->SetCheck(true);
    EXPECT_TRUE(Command("menuGroupAdd", "2024").empty());
    EXPECT_EQ(Tree(2)->GetCount(), 3);
    Choose(2, "2024");
    EXPECT_TRUE(Command("menuGroupAdd", "May").empty());
    for (const char* parent : {"Photos", "2024"}) {
        SCOPED_TRACE(parent);
        auto* node = static_cast<CTreeNodeUI*>(Tree(2)->GetItemAt(NodeIndex(2, parent)));
        EXPECT_TRUE(node->IsExpanded());
        EXPECT_NE(node->GetFolderButton()->GetNormalImage().find("group_has_child_open.png"),
                  std::string::npos);
    }
    auto disk = OnDisk();
    EXPECT_EQ(NamesUnder(*disk, IdOf(*disk, "Photos")), std::vector<std::string>{"2024"});
}

TEST_F(GroupTreeTest, DeletingASubtreeRemovesItsGroupsEntriesAndFilesAndMovesTheSelection) {
    const vault::GroupRecord* work = AddGroup(1, "Work");
    const vault::GroupRecord* first = AddGroup(work->id, "First");
    const vault::GroupRecord* second = AddGroup(work->id, "Second");
    AddGroup(second->id, "Inner");
    ASSERT_TRUE(app->vault.AddEntry(first->id, "in first", "u", "p", "", ""));
    ASSERT_TRUE(app->vault.AddEntry(1, "at root", "u", "p", "", ""));
    Reload();
    main->passwords().Show();
    // Deleting the second child: its previous sibling becomes the selection.
    Choose(1, "Second");
    dialogs->answers = {IDOK};
    auto messages = Command("menuGroupDelete");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("删除 “Second” 会同时删除分组下的密码条目"), std::string::npos);
    EXPECT_EQ(Tree(1)->GetCurSel(), NodeIndex(1, "First"));
    EXPECT_EQ(Column(Items(), "item_title"), std::vector<std::string>{"in first"});
    // Deleting the first child: the parent.
    dialogs->answers = {IDOK};
    Command("menuGroupDelete");
    EXPECT_EQ(Tree(1)->GetCurSel(), NodeIndex(1, "Work"));
    // Cancel keeps everything.
    dialogs->answers = {IDCANCEL};
    Command("menuGroupDelete");
    EXPECT_NE(NodeIndex(1, "Work"), -1);
    // The only top-level group: the tail goes, the root is shown.
    dialogs->answers = {IDOK};
    Command("menuGroupDelete");
    EXPECT_EQ(Tree(1)->GetCount(), 0);
    EXPECT_EQ(Column(Items(), "item_title"), std::vector<std::string>{"at root"});
    auto disk = OnDisk();
    EXPECT_TRUE(disk->groups().empty());
    ASSERT_EQ(disk->entries().size(), 1u);
}

TEST_F(GroupTreeTest, DeletingAFileGroupRemovesItsStoredFiles) {
    const vault::GroupRecord* docs = AddGroup(2, "Docs");
    const int32_t docsId = docs->id;
    Reload();
    Tree(2)->SelectItem(NodeIndex(2, "Docs"), false, true);
    in::Flush();
    std::string a = WriteFile("a.txt", "alpha"), b = WriteFile("b.txt", "beta");
    dialogs->answers = {IDNO, IDOK};
    main->files().AddDroppedFiles({a, b});
    Settle();
    EXPECT_EQ(Column(Files(), "file_name"), (std::vector<std::string>{"a.txt", "b.txt"}));
    Tree(2)->SelectItem(NodeIndex(2, "Docs"), false, true);
    in::Flush();
    dialogs->answers = {IDOK};
    auto messages = Command("menuGroupDelete");
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("会同时删除分组下的文件"), std::string::npos);
    auto disk = OnDisk();
    EXPECT_TRUE(disk->groups().empty());
    for (const vault::FileEntry& f : disk->files()) {
        EXPECT_FALSE(f.status == vault::kFileStored && f.groupId == docsId);
    }
    EXPECT_EQ(Find<CLabelUI>("labelStatusBar")->GetText(), "共 0 条目, 0 个文件");
}

// A node knows its group by id: once the vault has let the group go (here
// behind the tree's back), choosing the node acts on the library's root and
// the group menu has nothing to rename or delete, where a record pointer
// would have been read after it was freed.
TEST_F(GroupTreeTest, ANodeWhoseGroupIsGoneActsAsTheRoot) {
    const vault::GroupRecord* gone = AddGroup(1, "Gone");
    AddGroup(1, "Kept");
    Reload();
    main->passwords().Show();
    ASSERT_GE(NodeIndex(1, "Gone"), 0);
    ASSERT_TRUE(app->vault.DeleteGroup(gone));
    Choose(1, "Gone");
    EXPECT_EQ(main->groups().SelectedGroupId(ui::Library::kPasswords), vault::kPasswordRootId);
    EXPECT_EQ(main->passwords().shownGroup(), vault::kPasswordRootId);
    EXPECT_TRUE(Command("menuGroupModify").empty());
    EXPECT_FALSE(IsWindowVisible(Editor()));
    EXPECT_TRUE(Command("menuGroupDelete").empty());
    EXPECT_EQ(NamesUnder(*OnDisk(), 1), std::vector<std::string>{"Kept"});
    Choose(1, "Kept");
    EXPECT_EQ(main->groups().SelectedGroupId(ui::Library::kPasswords), IdOf(app->vault, "Kept"));
}

TEST_F(GroupTreeTest, RightClickSelectsTheNodeUnderThePointerAndOnEmptySpaceKeepsTheSelection) {
    AddGroup(1, "One");
    AddGroup(1, "Two");
    ASSERT_TRUE(app->vault.AddEntry(app->vault.groups().back().id, "in two", "", "", "", "note"));
    Reload();
    main->passwords().Show();
    in::Flush();
    CControlUI* two = Tree(1)->GetItemAt(NodeIndex(1, "Two"));
    in::RightClick(main, in::Center(two->GetPos()));
    in::Flush();
    EXPECT_EQ(Tree(1)->GetCurSel(), NodeIndex(1, "Two"));
    EXPECT_EQ(Column(Items(), "item_title"), std::vector<std::string>{"in two"});
    RECT rc = Tree(1)->GetPos();
    in::RightClick(main, POINT{rc.left + 40, rc.bottom - 10});
    in::Flush();
    EXPECT_EQ(Tree(1)->GetCurSel(), NodeIndex(1, "Two"));
}

// F2 renames the group chosen in the tree that has the focus, in either
// library; with the focus anywhere else it does nothing.
TEST_F(GroupTreeTest, F2RenamesTheChosenGroupOfTheFocusedTreeOnly) {
    AddGroup(1, "Passwords");
    AddGroup(2, "Files");
    Reload();
    struct Case {
        int library;
        const char* group;
    } cases[] = {{1, "Passwords"}, {2, "Files"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        if (c.library == 1)
            main->passwords().Show();
        else
            main->files().Show();
        in::Flush();
        // Chosen, then the focus in the tree (as Tab and the arrows leave it).
        ClickOn(Tree(c.library)->GetItemAt(NodeIndex(c.library, c.group)));
        Tree(c.library)->SetFocus();
        in::Key(main, VK_F2);
        in::Flush();
        ASSERT_TRUE(IsWindowVisible(Editor()));
        EXPECT_EQ(Editor()->pm().FindControl("editName")->GetText(), c.group);
        Editor()->Leave();
        in::Flush();
        // The focus in the list beside the tree: F2 is not the tree's.
        ClickOn(c.library == 1 ? "listItems" : "listFiles");
        in::Key(main, VK_F2);
        in::Flush();
        EXPECT_FALSE(IsWindowVisible(Editor()));
    }
}

}  // namespace
}  // namespace librarytest
