// The file library on a real vault: adding by dialog and by drop, export,
// preview, delete, sorting and the status line.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "kit/controls/menu.h"
#include "library_fixture.h"
#include "ui/library_texts.h"
#include "ui/process_wnd.h"

namespace librarytest {
namespace {

using namespace DuiLib;
namespace in = DuiLib::input;

// Fixture that adds helpers on top of LibraryTest for reading the stored files back from disk and
// for reading the status line.
class FileLibraryTest : public LibraryTest {
  protected:
    // Reads the vault freshly from disk through OnDisk and keeps only records whose status is
    // kFileStored, so removed files never show up. The names come back in the vault's own order.
    std::vector<std::string> StoredNames() {
        std::vector<std::string> names;
        auto disk = OnDisk();
        for (const vault::FileEntry& f : disk->files())
            if (f.status == vault::kFileStored) names.push_back(Text(f.name));
        return names;
    }
    std::string Status() { return Find<CLabelUI>("labelStatusBar")->GetText(); }
    // a.txt ("alpha") and b.txt ("beta") stored at the root, the file library shown.
    void StoreTwoFiles() {
        const std::string a = WriteFile("a.txt", "alpha"), b = WriteFile("b.txt", "beta");
        // Answers are consumed in order. IDNO answers the delete-sources question and IDOK closes
        // the completion notice, the two messages the first test checks.
        dialogs->answers = {IDNO, IDOK};
        main->files().StartAddFiles({a, b});
        Settle();
        main->files().Show();
        // Drains the add's messages so each test starts with an empty queue.
        TakeMessages();
    }
};

TEST_F(FileLibraryTest, AddingByDialogAndByDropStoresFilesAndDeletesSourcesOnlyWhenAsked) {
    // b.bin is 1025 bytes so it crosses 1 KB. Together with a.txt that makes 5 + 1025 = 1030
    // bytes, and 1030 / 1024 ≈ 1.006 is shown as "1.01 KB". On its own, 1025 / 1024 ≈ 1.001 is
    // shown as "1.00 KB".
    const std::string a = WriteFile("a.txt", "alpha"), b = WriteFile("b.bin", std::string(1025, 'b'));
    // Dialog, keep the sources.
    dialogs->opened = {{a}};
    dialogs->answers = {IDNO, IDOK};
    ClickOn("btnAddFile");
    Settle();
    auto messages = TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "需要同时删除源文件吗?");
    EXPECT_EQ(messages[1], "已将 1 个文件安全存入保险箱");
    // access returning 0 means the source still exists, because the No answer kept it.
    EXPECT_EQ(::access(a.c_str(), F_OK), 0);
    // Drop, delete the sources; dropped while the password library shows, it
    // still goes to the file library's chosen group (the root).
    main->passwords().Show();
    // IDYES deletes the sources this time, and IDOK closes the completion notice.
    dialogs->answers = {IDYES, IDOK};
    in::Drop(main, {b}, POINT{600, 300});
    Settle();
    EXPECT_NE(::access(b.c_str(), F_OK), 0);
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"a.txt", "b.bin"}));
    // The status line reads as 0 password entries and 2 files, with the summed size in brackets.
    EXPECT_EQ(Status(), "共 0 条目, 2 个文件 (1.01 KB)");
    main->files().Show();
    // Showing the file library refills its list, so the sizes come from the stored records.
    EXPECT_EQ(Column(Files(), "file_size"), (std::vector<std::string>{"5 Byte", "1.00 KB"}));
}

TEST_F(FileLibraryTest, DroppedFoldersAreNamedAndLeftOutAndDropsWaitForARunningJob) {
    const std::string folder = dir + "/a folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string file = WriteFile("c.txt", "c");
    TakeMessages();
    // The first IDOK closes the notice about the folder, which is messages[0]. The remaining
    // answers serve the delete-sources question and the completion notice for c.txt.
    dialogs->answers = {IDOK, IDNO, IDOK};
    main->files().AddDroppedFiles({folder, file});
    Settle();
    auto messages = TakeMessages();
    ASSERT_GE(messages.size(), 1u);
    // The notice is kFoldersNotAdded followed by CRLF and then each skipped folder path.
    EXPECT_EQ(messages[0], std::string(ui::texts::kFoldersNotAdded) + "\r\n" + folder);
    EXPECT_EQ(StoredNames(), std::vector<std::string>{"c.txt"});
}

TEST_F(FileLibraryTest, WhileAJobRunsFileOperationsWait) {
    StoreTwoFiles();
    AddGroup(2, "Docs");
    Reload();
    Tree(2)->SelectItem(NodeIndex(2, "Docs"), false, true);  // for the group menu
    main->files().Fill(vault::kFileRootId);                 // rows to export, preview, delete
    Files()->SelectItem(0, false, true);
    // The progress window is the one test of a running job.
    ShowWindow(main->processWnd(), SW_SHOW);
    // Each case holds one action and the notice it must end with. A null message means
    // kWaitBeforeDelete is expected, because deleting a group is refused with that same text.
    struct Case {
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {[&] { main->files().AddDroppedFiles({dir + "/a.txt"}); }, ui::texts::kWaitBeforeAdd},
        {[&] { main->files().AddFilesByDialog(); }, ui::texts::kWaitBeforeAdd},
        {[&] { main->files().ExportFiles(); }, ui::texts::kWaitBeforeExport},
        {[&] { main->files().PreviewFile(); }, ui::texts::kWaitBeforePreview},
        {[&] { main->files().DeleteFiles(); }, ui::texts::kWaitBeforeDelete},
        {[&] { main->OnMenuCommand("menuGroupDelete"); }, nullptr},
    };
    for (const Case& c : cases) {
        // One IDOK closes the wait notice of the action.
        dialogs->answers = {IDOK};
        c.act();
        auto messages = TakeMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.message ? c.message : ui::texts::kWaitBeforeDelete);
    }
    ShowWindow(main->processWnd(), SW_HIDE);
    auto disk = OnDisk();
    // Docs is still the one group and both files are still stored, so none of the actions ran.
    EXPECT_EQ(disk->groups().size(), 1u);
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FileLibraryTest, ExportWritesTheSelectedFilesAndPreviewHandsACopyToTheOpener) {
    StoreTwoFiles();
    ClickOn("btnExportFile");
    // With no row selected, export only shows a notice.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{ui::texts::kSelectFilesToExport});
    const std::string out = dir + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    // Selects only the second row (b.txt), so a.txt must not be written out.
    Files()->SelectMultiItem(1);
    dialogs->folders = {out};
    dialogs->answers = {IDOK};
    ClickOn("btnExportFile");
    Settle();
    EXPECT_EQ(ReadAll(out + "/b.txt"), "beta");
    EXPECT_NE(::access((out + "/a.txt").c_str(), F_OK), 0);
    // Preview of the current row.
    Files()->SelectItem(0, false, true);
    main->OnMenuCommand("menuPreviewFile");
    Settle();
    // opened collects the paths that preview handed to the opener.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(ReadAll(opened[0]), "alpha");
    // Nothing selected: nothing happens.
    Files()->UnSelectAllItems();
    // SelectItem(-1) clears the current row as well as the multi-selection.
    Files()->SelectItem(-1);
    opened.clear();
    // PreviewFile still returns true when it has nothing to open.
    EXPECT_TRUE(main->files().PreviewFile());
    Settle();
    EXPECT_TRUE(opened.empty());
}

// A clash with a file already in the folder is asked about: replace, keep both
// (a free numbered name) or skip, "apply to all" answering the rest, Cancel
// exporting nothing. Nothing is replaced without that answer.
TEST_F(FileLibraryTest, ExportAsksBeforeReplacingAFileOfTheSameName) {
    StoreTwoFiles();
    // Button indexes of the clash dialog. An answer of -1 stands for the dialog being closed
    // without a button.
    enum { kReplace, kKeepBoth, kSkip, kCancel };
    struct Case {
        std::vector<ChoiceAnswer> answers;
        // questions is how many clash dialogs must appear. folder is the folder's contents
        // afterwards. In case 0, Replace without apply-to-all overwrites a.txt with "alpha", and
        // then Skip leaves b.txt as "old b", after two questions.
        size_t questions;
        std::map<std::string, std::string> folder;  // what it holds afterwards
    } cases[] = {
        {{{kReplace, false}, {kSkip, false}}, 2, {{"a.txt", "alpha"}, {"b.txt", "old b"}}},
        {{{kKeepBoth, true}}, 1,
         {{"a.txt", "old a"}, {"a (1).txt", "alpha"}, {"b.txt", "old b"}, {"b (1).txt", "beta"}}},
        {{{kSkip, true}}, 1, {{"a.txt", "old a"}, {"b.txt", "old b"}}},
        {{{kCancel, false}}, 1, {{"a.txt", "old a"}, {"b.txt", "old b"}}},
        {{{-1, false}}, 1, {{"a.txt", "old a"}, {"b.txt", "old b"}}},  // closed: as Cancel
    };
    // Each case exports into its own folder, out0 to out4, already holding clashing copies of
    // a.txt and b.txt.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n));
        const std::string out = dir + "/out" + std::to_string(n++);
        ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
        // n has already been incremented, so n - 1 names this case's folder.
        WriteFile("out" + std::to_string(n - 1) + "/a.txt", "old a");
        WriteFile("out" + std::to_string(n - 1) + "/b.txt", "old b");
        Files()->UnSelectAllItems();
        Files()->SelectMultiItem(0);
        Files()->SelectMultiItem(1);
        dialogs->folders = {out};
        dialogs->choices = c.answers;
        dialogs->answers = {IDOK};
        // Records are counted from this point so that only this case's choice dialogs are checked.
        const size_t before = dialogs->records.size();
        ClickOn("btnExportFile");
        Settle();
        std::vector<const DialogRecord*> asked;
        for (size_t i = before; i < dialogs->records.size(); ++i)
            if (dialogs->records[i].kind == DialogRecord::Kind::kChoice) asked.push_back(&dialogs->records[i]);
        ASSERT_EQ(asked.size(), c.questions);
        EXPECT_EQ(asked[0]->text, "导出文件夹中已有名为“a.txt”的文件。");
        EXPECT_EQ(asked[0]->choice.checkLabel, ui::texts::kExportApplyToAll);
        EXPECT_EQ(asked[0]->choice.defaultButton, kKeepBoth);
        if (asked.size() > 1) {
            EXPECT_EQ(asked[1]->choice.checkLabel, "");  // the last clash
        }
        std::map<std::string, std::string> held;
        for (const auto& f : std::filesystem::directory_iterator(out))
            held[f.path().filename().string()] = ReadAll(f.path().string());
        EXPECT_EQ(held, c.folder);
        // Drains the export's closing notice before the next case.
        TakeMessages();
    }
}

// "需要同时删除源文件吗?" answers No on Enter, and Cancel adds nothing.
TEST_F(FileLibraryTest, TheDeleteSourcesQuestionDefaultsToNoAndCancelAddsNothing) {
    const std::string a = WriteFile("a.txt", "alpha");
    // Cancel answers the delete-sources question.
    dialogs->answers = {IDCANCEL};
    in::Drop(main, {a}, POINT{600, 300});
    Settle();
    ASSERT_FALSE(dialogs->records.empty());
    const DialogRecord& asked = dialogs->records.back();
    EXPECT_EQ(asked.text, "需要同时删除源文件吗?");
    EXPECT_EQ(asked.flags & MB_TYPEMASK, MB_YESNOCANCEL);
    // MB_DEFBUTTON2 of Yes/No/Cancel makes No the default.
    EXPECT_EQ(asked.flags & MB_DEFMASK, MB_DEFBUTTON2);
    // No progress window means no job was started.
    EXPECT_FALSE(IsWindowVisible(main->processWnd()));
    EXPECT_TRUE(StoredNames().empty());
    EXPECT_EQ(ReadAll(a), "alpha");
}

TEST_F(FileLibraryTest, DeletingAsksRemovesFromDiskAndUpdatesTheStatusLine) {
    StoreTwoFiles();
    ClickOn("btnDeleteFile");
    // With nothing selected, delete only shows a notice.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{ui::texts::kSelectFilesToDelete});
    Files()->SelectMultiItem(0);
    Files()->SelectMultiItem(1);
    dialogs->answers = {IDOK};
    ClickOn("btnDeleteFile");
    // The question is followed by a blank line and then each name on its own CRLF-separated line.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"删除这 2 个文件？\r\n\r\na.txt\r\nb.txt"});
    EXPECT_TRUE(StoredNames().empty());
    EXPECT_EQ(Files()->GetCount(), 0);
    // With no files, the size part is left off the status line.
    EXPECT_EQ(Status(), "共 0 条目, 0 个文件");
}

// A right-click acts on the row under the pointer: a row outside the selection
// becomes the selection, a row inside keeps it, empty space opens no menu. The
// question names what it deletes.
TEST_F(FileLibraryTest, RowMenuActsOnTheRowUnderThePointerAndTheQuestionNamesIt) {
    StoreTwoFiles();
    struct Case {
        std::vector<int> selected;
        int rightClicked;  // -1: below the rows
        const char* question;
        std::vector<std::string> left;  // stored after answering
    } cases[] = {
        {{}, -1, nullptr, {"a.txt", "b.txt"}},
        {{0, 1}, 1, "删除这 2 个文件？\r\n\r\na.txt\r\nb.txt", {"a.txt", "b.txt"}},  // cancelled
        {{0}, 1, "删除文件“b.txt”？", {"a.txt"}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(i++));
        Files()->UnSelectAllItems();
        for (int row : c.selected) Files()->SelectMultiItem(row);
        RECT band = Files()->GetPos();
        // A row's centre, or a point 5 px above the list's bottom edge, which lies below the two
        // rows.
        POINT at = c.rightClicked >= 0 ? in::Center(Files()->GetItemAt(c.rightClicked)->GetPos())
                                       : POINT{band.left + 40, band.bottom - 5};
        in::RightClick(main, at);
        Settle();
        CMenuWnd* menu = CMenuWnd::Current();
        if (c.rightClicked < 0) {
            EXPECT_EQ(menu, nullptr);
            // Right-clicking empty space also clears the selection.
            EXPECT_EQ(Files()->GetSelectItemCount(), 0);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        // The multi-row case is cancelled and the single-row case confirmed. In case 2, row 1 is
        // inside the selection {0,1}, so both rows stay selected and both are named. In case 3,
        // row 1 lies outside {0}, so b.txt alone becomes the selection and is deleted.
        dialogs->answers = {static_cast<int>(c.selected.size() > 1 ? IDCANCEL : IDOK)};
        EXPECT_TRUE(menu->Choose("menuDelete"));
        Settle();
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{c.question});
        EXPECT_EQ(StoredNames(), c.left);
    }
}

TEST_F(FileLibraryTest, FileHeadersSortByNameFullTimeAndSize) {
    // The sizes are 1, 5 and 3 bytes, so size order is b-small, c-mid, A-big.
    const std::string a = WriteFile("b-small.txt", "1"), b = WriteFile("A-big.txt", "12345"),
                      c = WriteFile("c-mid.txt", "123");
    dialogs->answers = {IDNO, IDOK};
    main->files().StartAddFiles({a, b, c});
    Settle();
    // Times that differ only in the seconds: the column shows the same minute.
    int second = 0;
    for (vault::FileEntry& f : app->vault.mutable_files())
        f.modified = vault::MakeTimeStamp("2024-05-01 09:30:" + std::to_string(37 - 10 * second++));
    main->files().Show();
    EXPECT_EQ(Column(Files(), "file_modifytime"),
              (std::vector<std::string>{"2024-05-01 09:30", "2024-05-01 09:30", "2024-05-01 09:30"}));
    struct Case {
        const char* header;
        std::vector<std::string> ascending;
    } cases[] = {
        {"header_file_name", {"A-big.txt", "b-small.txt", "c-mid.txt"}},
        {"header_file_modifytime", {"c-mid.txt", "A-big.txt", "b-small.txt"}},
        {"header_file_size", {"b-small.txt", "c-mid.txt", "A-big.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Refilling before each header resets any earlier sort.
        main->files().Fill(vault::kFileRootId);
        ClickOn(c.header);
        EXPECT_EQ(Column(Files(), "file_name"), c.ascending);
        // A second click on the same header reverses the order.
        ClickOn(c.header);
        EXPECT_EQ(Column(Files(), "file_name"),
                  std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
    }
}

}  // namespace
}  // namespace librarytest
