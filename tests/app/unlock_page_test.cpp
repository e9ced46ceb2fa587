// The unlock page, opening another vault, closing from the create page, and
// the lock after idleness.

#include <chrono>
#include <filesystem>
#include <thread>

#include "kit/qt/input_driver.h"
#include "kit/window.h"
#include "platform/settings.h"
#include "ui/group_edit_wnd.h"
#include "vault/vault.h"
#include "window_fixture.h"

namespace apptest {
namespace {

using DuiLib::MB_ICONERROR;
using DuiLib::MB_ICONMASK;

// Every test starts on the unlock page of v.kdx, which has the password "secret1" and key.png as
// its unlock file; attaching before OpenWindows is what makes start-up show that page.
class UnlockPageTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        WriteFile(P("key.png"), 3000);
        MakeVault(P("v.kdx"), "secret1", P("key.png"));
        ASSERT_TRUE(app_->vault.Attach(P("v.kdx")));
        OpenWindows();
        ASSERT_EQ(Page(), "unlock");
    }
};

TEST_F(UnlockPageTest, WrongPasswordStaysRightPasswordOpens) {
    // Because this vault has an unlock file, the select-file button is enabled and the drop hint
    // shown; OpenAnotherVault checks the opposite for a vault without one.
    EXPECT_EQ(Find("labelKdxFile")->GetText(), "- " + P("v.kdx") + "*");
    EXPECT_TRUE(Find("btnSelectFileLogin")->IsEnabled());
    EXPECT_TRUE(Find("labelDropHintLogin")->IsVisible());
    TypeInto("editPasswordLogin", "wrong-one");
    Click("btnUnlockLogin");
    // Asserted first, so the dereferences below never reach a null record.
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->text, "输入的密码不正确，请重新输入");
    // MB_ICONMASK keeps only the icon bits, so the button bits of the flags do not affect the
    // comparison.
    EXPECT_EQ(LastMessage()->flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(Page(), "unlock");
    // A failed try keeps the page and the typed text and gives the field focus again.
    EXPECT_EQ(Find("editPasswordLogin")->GetText(), "wrong-one");
    EXPECT_TRUE(Find("editPasswordLogin")->IsFocused());
    // The wrong text is selected: the next try replaces it.
    DuiLib::input::Type(&main(), "secret1");
    Flush();
    EXPECT_EQ(Find("editPasswordLogin")->GetText(), "secret1");
    // Return in the password field unlocks just as the button does.
    DuiLib::input::Key(&main(), DuiLib::VK_RETURN);
    Flush();
    EXPECT_EQ(Page(), "library");
    EXPECT_EQ(app_->vault.state(), vault::VaultState::Open);
    // A successful unlock writes the vault path to Corvex.ini in the test folder, the settings
    // file the fixture gives the context.
    EXPECT_EQ(platform::SettingsFile(P("Corvex.ini")).GetString("config", "kdxfile"), P("v.kdx"));
}

TEST_F(UnlockPageTest, ChosenAndDroppedUnlockFiles) {
    // The same length as key.png but written with another seed, so its bytes differ; only the
    // contents can tell it is the wrong file.
    WriteFile(P("other.png"), 3000, 'x');
    // The path the next scripted file-open dialog answers with.
    dialogs_->opened = {{P("other.png")}};
    Click("btnSelectFileLogin");
    EXPECT_EQ(LastMessage()->text, "选择的解锁文件不正确，请重新选择");
    EXPECT_EQ(Page(), "unlock");
    // Two files are refused together, even though key.png is one of them.
    Drop({P("key.png"), P("other.png")});
    EXPECT_EQ(LastMessage()->text, "请只拖入一个文件作为解锁文件");
    EXPECT_EQ(Page(), "unlock");
    dialogs_->opened = {{P("key.png")}};
    Click("btnSelectFileLogin");
    EXPECT_EQ(Page(), "library");

    // Locks again, so the drop path is tried on its own.
    main().LockVault();
    ASSERT_EQ(Page(), "unlock");
    Drop({P("key.png")});
    EXPECT_EQ(Page(), "library");
}

TEST_F(UnlockPageTest, OpenAnotherVault) {
    MakeVault(P("second.kdx"), "secret2");
    WriteFile(P("notes.kdx"), 2000);
    // It differs from the open vault's path only in letter case, and the first case expects the
    // already-open message, so the two paths count as the same file.
    std::string sameOtherCase = P("V.KDX");
    struct Case {
        std::string chosen, message;
    } cases[] = {
        {sameOtherCase, "你选择的文件已经打开\r\n\r\n请重新选择保险箱文件"},
        {P("notes.kdx"), "你选择的文件不是有效的保险箱文件\r\n\r\n请重新选择"},
    };
    for (const Case& c : cases) {
        dialogs_->opened = {{c.chosen}};
        Click("btnOpenKDXFile");
        ASSERT_NE(LastMessage(), nullptr);
        EXPECT_EQ(LastMessage()->text, c.message);
        EXPECT_EQ(LastMessage()->flags & MB_ICONMASK, MB_ICONERROR);
        // After each refusal the vault held before is still v.kdx.
        EXPECT_EQ(app_->vault.path(), P("v.kdx"));
    }
    {
        // Held by another program: said, and the vault held before stays.
        vault::Vault other;
        // While other holds second.kdx, the window cannot open it; other goes away at the closing
        // brace, and the retry below then succeeds.
        ASSERT_TRUE(other.Attach(P("second.kdx")));
        dialogs_->opened = {{P("second.kdx")}};
        Click("btnOpenKDXFile");
        EXPECT_EQ(LastMessage()->text, "保险箱文件正被其他程序使用，请关闭该程序后重试");
        EXPECT_EQ(app_->vault.path(), P("v.kdx"));
        EXPECT_EQ(Page(), "unlock");
    }
    dialogs_->opened = {{P("second.kdx")}};
    Click("btnOpenKDXFile");
    EXPECT_EQ(app_->vault.path(), P("second.kdx"));
    // Opening another vault stops at its unlock page rather than opening it.
    EXPECT_EQ(Page(), "unlock");
    EXPECT_FALSE(Find("btnSelectFileLogin")->IsEnabled());
    EXPECT_EQ(Find("btnSelectFileLogin")->GetToolTip(), "没有选择解锁文件,可以在修改密码中添加");
    // Without an unlock file, no hint to drop one.
    EXPECT_FALSE(Find("labelDropHintLogin")->IsVisible());
    TypeInto("editPasswordLogin", "secret2");
    Click("btnUnlockLogin");
    EXPECT_EQ(Page(), "library");
}

TEST_F(UnlockPageTest, CancelOnACreatePageReachedFromUnlockCloses) {
    Click("btnCreateKDXFile");
    ASSERT_EQ(Page(), "create");
    // Kept because the close path clears app_->mainWnd; the test deletes the window itself, and
    // TearDown then sees null and skips its own cleanup.
    ui::CMainWnd* main = app_->mainWnd;
    Click("btnCancelCreate");
    Flush();
    EXPECT_EQ(app_->mainWnd, nullptr);  // closed through the close path
    delete main;
}

TEST_F(UnlockPageTest, IdleVaultLocksUnlessSomethingIsOpen) {
    TypeInto("editPasswordLogin", "secret1");
    Click("btnUnlockLogin");
    ASSERT_EQ(Page(), "library");
    // The sleeps below let this short idle limit pass before LockIfIdle is asked.
    main().SetLockAfter(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The change-password dialog is open: no lock.
    Click("btnModifyPassword");
    ASSERT_TRUE(DuiLib::IsWindowVisible(app_->modifyPwdWnd));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The limit has passed, but the visible dialog keeps the vault open.
    EXPECT_FALSE(main().LockIfIdle());
    Click(app_->modifyPwdWnd, app_->modifyPwdWnd->pm().FindControl("btnCancel"));
    // Cancel gives back the main window that the modal dialog had disabled.
    EXPECT_TRUE(DuiLib::IsWindowEnabled(&main()));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Now locking happens: the unlock page shows, the state is Locked and no entries are left in
    // memory.
    EXPECT_TRUE(main().LockIfIdle());
    EXPECT_EQ(Page(), "unlock");
    EXPECT_EQ(app_->vault.state(), vault::VaultState::Locked);
    EXPECT_TRUE(app_->vault.entries().empty());
    main().SetLockAfter(0);
}

// Every dialog shares one frame: Escape closes it as its close button does and
// gives the main window back; a dialog that is destroyed only forgets itself,
// the program goes on.
TEST_F(UnlockPageTest, DialogsCloseOnEscapeAndDestroyingOneKeepsTheProgram) {
    TypeInto("editPasswordLogin", "secret1");
    Click("btnUnlockLogin");
    ASSERT_EQ(Page(), "library");
    Click("btnModifyPassword");
    ASSERT_TRUE(DuiLib::IsWindowVisible(app_->modifyPwdWnd));
    // The open dialog disables the main window until it closes.
    ASSERT_FALSE(DuiLib::IsWindowEnabled(&main()));
    DuiLib::input::Key(app_->modifyPwdWnd, DuiLib::VK_ESCAPE);
    Flush();
    EXPECT_FALSE(DuiLib::IsWindowVisible(app_->modifyPwdWnd));
    EXPECT_TRUE(DuiLib::IsWindowEnabled(&main()));

    // The group edit window already exists though this test never opened it.
    ui::CGroupEditWnd* group = app_->groupEditWnd;
    ASSERT_NE(group, nullptr);
    DuiLib::DestroyWindow(group);  // the dialog deletes itself
    Flush();
    // Destroying it clears the context's pointer to it, and the main window stays.
    EXPECT_EQ(app_->groupEditWnd, nullptr);
    ASSERT_NE(app_->mainWnd, nullptr);
    Click("btnModifyPassword");  // the frame still answers
    EXPECT_TRUE(DuiLib::IsWindowVisible(app_->modifyPwdWnd));
}

}  // namespace
}  // namespace apptest
