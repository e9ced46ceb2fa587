// The create page: the proposed path, every refusal, and new vaults with and
// without an unlock file (chosen or dropped), checked on disk.

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "kit/controls/edit.h"
#include "platform/settings.h"
#include "ui/failure_texts.h"
#include "vault/reason.h"
#include "vault/vault.h"
#include "window_fixture.h"

namespace apptest {
namespace {

using DuiLib::MB_ICONERROR;
using DuiLib::MB_ICONINFORMATION;
using DuiLib::MB_ICONMASK;

// UseDocumentsFolder runs before OpenWindows, so the path the page proposes on opening already
// lies in home/Documents. That is the path the first test expects.
class CreatePageTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        UseDocumentsFolder();
        OpenWindows();
        ASSERT_EQ(Page(), "create");
    }
    // The path is set directly; both passwords go through TypeInto.
    void Fill(const std::string& path, const std::string& password, const std::string& repeat) {
        Find("editKDXFileCreate")->SetText(path);
        TypeInto("editPasswordCreate", password);
        TypeInto("editPasswordReCreate", repeat);
    }
    // The vault at `path` opens with `password` (and `unlockFile` when given).
    void ExpectVault(const std::string& path, const std::string& password,
                     const std::string& unlockFile = "") {
        // The window lets go of the vault first, so the checks below open the file on their own.
        LetGoOfVault();
        vault::Vault v;
        ASSERT_TRUE(v.Attach(path)) << v.last_error().message();
        EXPECT_TRUE(v.VerifyPassword(password));
        EXPECT_EQ(v.HasUnlockFile(), !unlockFile.empty());
        if (!unlockFile.empty()) {
            // Attached again, so the unlock-file check starts from a fresh attach rather than from
            // the state left by the password check.
            ASSERT_TRUE(v.Attach(path));
            EXPECT_TRUE(v.VerifyUnlockFile(unlockFile));
        }
        ASSERT_TRUE(v.Load());
        EXPECT_EQ(v.entries().size(), 2u);  // the two sample entries
    }
};

// The bare name is proposed while it is free. With MyCoffer.kdx and MyCoffer1.kdx taken,
// DefaultVaultPath gives MyCoffer2.kdx. With no vault open, creating another is disabled and
// changing the password is hidden.
TEST_F(CreatePageTest, ProposesTheFirstFreeNameInDocuments) {
    EXPECT_EQ(Find("editKDXFileCreate")->GetText(), P("home/Documents/MyCoffer.kdx"));
    WriteFile(P("home/Documents/MyCoffer.kdx"), 10);
    WriteFile(P("home/Documents/MyCoffer1.kdx"), 10);
    EXPECT_EQ(ui::CreatePage::DefaultVaultPath(), P("home/Documents/MyCoffer2.kdx"));
    EXPECT_FALSE(Find("btnCreateKDXFile")->IsEnabled());
    EXPECT_FALSE(Find("btnModifyPassword")->IsVisible());
    EXPECT_EQ(Find("labelKdxFile")->GetText(), "- 为您的文件和密码保驾护航");
}

// The folder named folder.kdx gives a path that exists but is not a file. The cases are a relative
// path, that folder, a missing folder, and passwords that are short or mismatched. Two Chinese
// characters count as 4 bytes, which is under the 6-byte minimum. 31 bytes is over the 30-byte
// limit.
TEST_F(CreatePageTest, RefusalsWriteNothingAndKeepTheForm) {
    std::filesystem::create_directories(P("folder.kdx"));
    struct Case {
        std::string path, password, repeat, message;
        std::string focus;
    } cases[] = {
        {"MyCoffer.kdx", "secret1", "secret1", "保险箱文件路径错误，请重新输入", "editKDXFileCreate"},
        {P("folder.kdx"), "secret1", "secret1", "保险箱文件路径错误，请重新输入", "editKDXFileCreate"},
        {P("nowhere/v.kdx"), "secret1", "secret1", "保险箱文件目录不存在，请重新输入",
         "editKDXFileCreate"},
        {P("v.kdx"), "12345", "12345", "为了您的保险箱安全\r\n密码长度不能小于6位，请重新输入",
         "editPasswordCreate"},
        {P("v.kdx"), "密码", "密码", "为了您的保险箱安全\r\n密码长度不能小于6位，请重新输入",
         "editPasswordCreate"},
        {P("v.kdx"), "secret1", "secret2", "两次输入的密码不一致，请重新输入", "editPasswordCreate"},
        // Typed or pasted beyond the limit: refused whole, never cut to 30.
        {P("v.kdx"), std::string(31, 'x'), std::string(31, 'x'),
         "密码长度不能超过30个字节(一个汉字算2个)，请重新输入", "editPasswordCreate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " / " + c.password);
        // Both password boxes are emptied, so each case starts from blank fields whatever the
        // previous one left.
        Find("editPasswordCreate")->SetText("");
        Find("editPasswordReCreate")->SetText("");
        Fill(c.path, c.password, c.repeat);
        // Clearing first means LastMessage can only be this click's refusal.
        ClearMessages();
        Click("btnCommitCreate");
        ASSERT_NE(LastMessage(), nullptr);
        EXPECT_EQ(LastMessage()->text, c.message);
        // A refusal uses the information icon, not the error icon. It is owned by the main window
        // and titled with the program's name.
        EXPECT_EQ(LastMessage()->flags & MB_ICONMASK, MB_ICONINFORMATION);
        EXPECT_EQ(LastMessage()->owner, &main());
        EXPECT_EQ(LastMessage()->title, "Corvex");
        // Focus goes to the field at fault. Every value typed stays as it was, and the page does
        // not change.
        EXPECT_TRUE(Find(c.focus)->IsFocused());
        EXPECT_EQ(Find("editKDXFileCreate")->GetText(), c.path);
        EXPECT_EQ(Find("editPasswordCreate")->GetText(), c.password);
        EXPECT_EQ(Page(), "create");
    }
    // No case wrote a file, neither the absolute v.kdx nor the relative MyCoffer.kdx.
    EXPECT_FALSE(std::filesystem::exists(P("v.kdx")));
    EXPECT_FALSE(std::filesystem::exists(P("MyCoffer.kdx")));
}

// Three Chinese characters at 2 bytes each make 6, exactly the minimum, so the vault is created.
// The path is stored under config/kdxfile. The library shows it, offers the password change, and
// counts the two sample entries.
TEST_F(CreatePageTest, ThreeChineseCharactersAreSixBytesAndCreate) {
    Fill(P("cn.kdx"), "保险箱", "保险箱");
    Click("btnCommitCreate");
    EXPECT_EQ(Page(), "library");
    ExpectVault(P("cn.kdx"), "保险箱");
    EXPECT_EQ(platform::SettingsFile(P("Corvex.ini")).GetString("config", "kdxfile"), P("cn.kdx"));
    EXPECT_EQ(Find("labelKdxFile")->GetToolTip(), P("cn.kdx"));
    EXPECT_TRUE(Find("btnModifyPassword")->IsVisible());
    EXPECT_EQ(Find("labelStatusBar")->GetText(), "共 2 条目, 0 个文件");
}

// With the answer No, the old file keeps its 100 bytes and the page stays. With Yes, it is
// replaced by a vault that opens with the new password.
TEST_F(CreatePageTest, ExistingFileIsReplacedOnlyWhenTheAnswerIsYes) {
    WriteFile(P("old.kdx"), 100);
    Fill(P("old.kdx"), "secret1", "secret1");
    dialogs_->answers = {DuiLib::IDNO};
    Click("btnCommitCreate");
    EXPECT_EQ(LastMessage()->text, "保险箱文件已存在，是否要覆盖");
    EXPECT_EQ(std::filesystem::file_size(P("old.kdx")), 100u);
    EXPECT_EQ(Page(), "create");
    dialogs_->answers = {DuiLib::IDYES};
    Click("btnCommitCreate");
    EXPECT_EQ(Page(), "library");
    ExpectVault(P("old.kdx"), "secret1");
}

// A folder that refuses new files: the message names it and the cause
// instead of sending the user to check the disk space.
TEST_F(CreatePageTest, UnwritableFolderIsNamedAsTheCause) {
    // UnwritableFolder gives an empty string where no such folder can be made, and the test is
    // skipped.
    const std::string folder = UnwritableFolder();
    if (folder.empty()) GTEST_SKIP() << "no folder here refuses new files";
    Fill(folder + "/v.kdx", "secret1", "secret1");
    Click("btnCommitCreate");
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->text, "创建保险箱失败：没有权限写入文件夹“" + folder + "”");
    EXPECT_EQ(Page(), "create");
    EXPECT_EQ(Find("editKDXFileCreate")->GetText(), folder + "/v.kdx");
}

// The cause of a failed write as the system gave it, with the user's folder
// or file; the errno survives a prefix added on the way up.
TEST(WriteFailureCauseTest, NamesTheCauseWithTheUsersFolderOrFile) {
    // The folder is only text here. The cause is worked out from the Status and the folder alone,
    // never from the disk. EACCES and EPERM both mean permission, and ENOSPC keeps its meaning
    // under the "not stored: " prefix. Other errors, and an empty folder, fall back to naming the
    // file.
    const std::string out = "/nonexistent-corvex/out";
    struct Case {
        platform::Status failure;
        std::string folder, expected;
    } cases[] = {
        {platform::Status::FromErrno("open " + out + "/.a.txt.part", EACCES), out,
         "没有权限写入文件夹“" + out + "”"},
        {platform::Status::FromErrno("rename", EPERM), out, "没有权限写入文件夹“" + out + "”"},
        {vault::WithPrefix("not stored: ", platform::Status::FromErrno("write", ENOSPC)), out,
         "磁盘空间不足"},
        {platform::Status::FromErrno("write", EDQUOT), out, "磁盘空间不足"},
        {platform::Status::FromErrno("open", EROFS), out, "文件夹“" + out + "”所在的磁盘是只读的"},
        {platform::Status::FromErrno("open", ENOENT), out, "文件夹“" + out + "”已不存在"},
        {platform::Status::FromErrno("write", EIO), out, "无法写入“a.txt”"},
        // A private folder (a preview's) is never named.
        {platform::Status::FromErrno("open", EACCES), "", "无法写入“a.txt”"},
        {platform::Status::Corruption("the stored sizes of the file do not agree"), out,
         "保险箱中这个文件的数据已损坏"},
        {platform::Status::InvalidArgument("no such thing"), out, "无法写入“a.txt”"},
    };
    // The trace shows the failure's message, so a failing case can be told apart from the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.message());
        EXPECT_EQ(ui::WriteFailureCause(c.failure, c.folder, "a.txt"), c.expected);
    }
}

// The scripted open dialog returns photo.jpg. The page keeps it as the unlock file, and the new
// vault then needs both the password and that file.
TEST_F(CreatePageTest, ChosenUnlockFileOpensTheNewVault) {
    WriteFile(P("photo.jpg"), 70000);
    dialogs_->opened = {{P("photo.jpg")}};
    Click("btnSelectFileKeyCreate");
    EXPECT_EQ(LastMessage()->text, "您已成功设置解锁文件。\r\n\r\n以后可以拖拽到窗口打开保险箱");
    EXPECT_EQ(main().createPage().unlockFile(), P("photo.jpg"));
    Fill(P("u.kdx"), "secret1", "secret1");
    Click("btnCommitCreate");
    EXPECT_EQ(Page(), "library");
    ExpectVault(P("u.kdx"), "secret1", P("photo.jpg"));
}

// Two files, or a folder, are refused and leave no unlock file set. Once one file is accepted,
// removing it before the commit refuses creation and writes no vault. Writing the file back lets
// the same click succeed.
TEST_F(CreatePageTest, DroppedUnlockFileOpensTheNewVaultButNotAFolderOrSeveral) {
    WriteFile(P("song.mp3"), 5000);
    WriteFile(P("other.mp3"), 5000);
    std::filesystem::create_directories(P("album"));
    Drop({P("song.mp3"), P("other.mp3")});
    EXPECT_EQ(LastMessage()->text, "请只拖入一个文件作为解锁文件");
    Drop({P("album")});
    EXPECT_EQ(LastMessage()->text, "文件夹不能作为解锁文件，请拖入一个文件");
    EXPECT_EQ(main().createPage().unlockFile(), "");
    Drop({P("song.mp3")});
    EXPECT_EQ(LastMessage()->text, "您已成功设置解锁文件。\r\n\r\n以后可以拖拽到窗口打开保险箱");
    Fill(P("d.kdx"), "secret1", "secret1");
    std::filesystem::remove(P("song.mp3"));
    Click("btnCommitCreate");
    EXPECT_EQ(LastMessage()->text, "辅助解锁文件不存在，请重新选择");
    EXPECT_FALSE(std::filesystem::exists(P("d.kdx")));
    WriteFile(P("song.mp3"), 5000);
    Click("btnCommitCreate");
    EXPECT_EQ(Page(), "library");
    ExpectVault(P("d.kdx"), "secret1", P("song.mp3"));
}

// Showing the password disables and empties the repeat box, and hiding it refills the box with the
// password. The third click shows it again, so the commit succeeds with an empty repeat box.
TEST_F(CreatePageTest, ShownPasswordNeedsNoRepeat) {
    Find("editKDXFileCreate")->SetText(P("shown.kdx"));
    TypeInto("editPasswordCreate", "secret1");
    Click("btnViewPasswordCreate");
    auto* repeat = static_cast<DuiLib::CEditUI*>(Find("editPasswordReCreate"));
    EXPECT_FALSE(repeat->IsEnabled());
    EXPECT_EQ(repeat->GetText(), "");
    Click("btnViewPasswordCreate");
    EXPECT_TRUE(repeat->IsEnabled());
    EXPECT_EQ(repeat->GetText(), "secret1");
    Click("btnViewPasswordCreate");
    Click("btnCommitCreate");
    EXPECT_EQ(Page(), "library");
    ExpectVault(P("shown.kdx"), "secret1");
}

// The save dialog's name gets ".kdx" when it has no extension; Cancel with
// no vault to return to keeps the page (the program goes on).
TEST_F(CreatePageTest, ChosenNameGetsTheVaultExtensionAndCancelNeverEnds) {
    // "plain" has no extension and gets ".kdx". "coffer.kdx" and "with.dot" already have one and
    // are kept as chosen.
    for (const char* chosen : {"plain", "coffer.kdx", "with.dot"}) {
        dialogs_->saved = {P(chosen)};
        Click("btnModifyKDXFileCreate");
        EXPECT_EQ(Find("editKDXFileCreate")->GetText(),
                  P(std::string(chosen) == "plain" ? "plain.kdx" : chosen));
    }
    // Flush lets queued work run. The main window must still exist afterwards, since there is no
    // vault to go back to.
    Click("btnCancelCreate");
    Flush();
    ASSERT_NE(app_->mainWnd, nullptr);
    EXPECT_EQ(Page(), "create");
}

// Cancel goes back to the library that was open, with its title unchanged. The vault stays open at
// a.kdx.
TEST_F(CreatePageTest, CancelFromTheLibraryReturnsToIt) {
    Fill(P("a.kdx"), "secret1", "secret1");
    Click("btnCommitCreate");
    ASSERT_EQ(Page(), "library");
    const std::string title = Find("labelKdxFile")->GetText();
    Click("btnCreateKDXFile");
    EXPECT_EQ(Page(), "create");
    Click("btnCancelCreate");
    EXPECT_EQ(Page(), "library");
    EXPECT_EQ(Find("labelKdxFile")->GetText(), title);
    EXPECT_EQ(app_->vault.state(), vault::VaultState::Open);
    EXPECT_EQ(app_->vault.path(), P("a.kdx"));
}

}  // namespace
}  // namespace apptest
