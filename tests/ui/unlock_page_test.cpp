// The unlock page, opening another vault, closing from the create page, and
// the lock after idleness.

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <QGuiApplication>
#include <QWindow>

#include "kit/backend.h"
#include "kit/qt/input_driver.h"
#include "kit/window.h"
#include "platform/settings.h"
#include "ui/group_edit_wnd.h"
#include "ui/window_support.h"
#include "vault/vault.h"
#include "window_fixture.h"

namespace apptest {
namespace {

using DuiLib::MB_ICONERROR;
using DuiLib::MB_ICONMASK;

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
    EXPECT_EQ(Find("labelKdxFile")->GetToolTip(), P("v.kdx"));  // the text may be shortened
    EXPECT_TRUE(Find("btnSelectFileLogin")->IsEnabled());
    EXPECT_TRUE(Find("labelDropHintLogin")->IsVisible());
    TypeInto("editPasswordLogin", "wrong-one");
    Click("btnUnlockLogin");
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->text, "输入的密码不正确，请重新输入");
    EXPECT_EQ(LastMessage()->flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(Page(), "unlock");
    EXPECT_EQ(Find("editPasswordLogin")->GetText(), "wrong-one");
    EXPECT_TRUE(Find("editPasswordLogin")->IsFocused());
    // The wrong text is selected: the next try replaces it.
    DuiLib::input::Type(&main(), "secret1");
    Flush();
    EXPECT_EQ(Find("editPasswordLogin")->GetText(), "secret1");
    DuiLib::input::Key(&main(), DuiLib::VK_RETURN);
    Flush();
    EXPECT_EQ(Page(), "library");
    EXPECT_EQ(app_->vault.state(), vault::VaultState::Open);
    EXPECT_EQ(platform::SettingsFile(P("Corvex.ini")).GetString("config", "kdxfile"), P("v.kdx"));
}

TEST_F(UnlockPageTest, ChosenAndDroppedUnlockFiles) {
    WriteFile(P("other.png"), 3000, 'x');
    dialogs_->opened = {{P("other.png")}};
    Click("btnSelectFileLogin");
    EXPECT_EQ(LastMessage()->text, "选择的解锁文件不正确，请重新选择");
    EXPECT_EQ(Page(), "unlock");
    Drop({P("key.png"), P("other.png")});
    EXPECT_EQ(LastMessage()->text, "请只拖入一个文件作为解锁文件");
    EXPECT_EQ(Page(), "unlock");
    dialogs_->opened = {{P("key.png")}};
    Click("btnSelectFileLogin");
    EXPECT_EQ(Page(), "library");

    main().LockVault();
    ASSERT_EQ(Page(), "unlock");
    Drop({P("key.png")});
    EXPECT_EQ(Page(), "library");
}

TEST_F(UnlockPageTest, OpenAnotherVault) {
    MakeVault(P("second.kdx"), "secret2");
    WriteFile(P("notes.kdx"), 2000);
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
        EXPECT_EQ(app_->vault.path(), P("v.kdx"));
    }
    {
        // Held by another program: said, and the vault held before stays.
        vault::Vault other;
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
    EXPECT_EQ(Page(), "unlock");
    EXPECT_FALSE(Find("btnSelectFileLogin")->IsEnabled());
    EXPECT_EQ(Find("btnSelectFileLogin")->GetToolTip(), "没有选择解锁文件,可以在修改密码中添加");
    // Without an unlock file, no hint to drop one.
    EXPECT_FALSE(Find("labelDropHintLogin")->IsVisible());
    TypeInto("editPasswordLogin", "secret2");
    Click("btnUnlockLogin");
    EXPECT_EQ(Page(), "library");
}

TEST_F(UnlockPageTest, CancelOnACreatePageReachedFromUnlockReturnsToIt) {
    const std::string title = Find("labelKdxFile")->GetText();
    Click("btnCreateKDXFile");
    ASSERT_EQ(Page(), "create");
    Click("btnCancelCreate");
    Flush();
    ASSERT_NE(app_->mainWnd, nullptr);  // the program goes on
    EXPECT_EQ(Page(), "unlock");
    EXPECT_EQ(Find("labelKdxFile")->GetText(), title);
    EXPECT_EQ(app_->vault.state(), vault::VaultState::Locked);
    TypeInto("editPasswordLogin", "secret1");
    Click("btnUnlockLogin");
    EXPECT_EQ(Page(), "library");
}

// The idle lock, and the desktop's session lock (with no idle time set),
// take the screen from whatever is open: a file dialog, a question or a
// dialog is answered with Cancel (what it would have done is not done),
// typed text goes, and the vault locks once the caller returned.
TEST_F(UnlockPageTest, IdleLockAnswersOpenBoxesAndDialogsWithCancel) {
    MakeVault(P("second.kdx"), "secret2");
    struct Case {
        const char* name;
        std::function<void()> open;  // through input; a box runs the lock while it shows
        std::vector<std::string> afterUnlock;
        bool desktop = false;  // the session lock signal, not idleness
    } cases[] = {
        {"open-file dialog",
         [&] {
             dialogs_->opened = {{P("second.kdx")}};  // what the person would have chosen
             Click("btnOpenKDXFile");
         },
         {}},
        {"save, discard or cancel question",
         [&] {
             Click("optItemLib");
             TypeInto("editTitle", "draft");
             dialogs_->answers = {DuiLib::IDYES};  // would have saved the draft
             Click("listItems");                    // the empty list: ends the edit
         },
         {"保险箱锁定时，条目“draft”未保存的修改已被放弃"},
         true},
        {"change-password dialog",
         [&] {
             Click("btnModifyPassword");
             Click(app_->modifyPwdWnd, app_->modifyPwdWnd->pm().FindControl("editPassword"));
             DuiLib::input::Type(app_->modifyPwdWnd, "newpass1");
             Flush();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeInto("editPasswordLogin", "secret1");
        Click("btnUnlockLogin");
        ASSERT_EQ(Page(), "library");
        const size_t entries = app_->vault.entries().size();
        main().SetLockAfter(c.desktop ? 0 : 1);
        auto lock = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return c.desktop ? main().RequestLock() : main().LockIfIdle();
        };
        dialogs_->whileOpen = [&] {
            dialogs_->whileOpen = nullptr;
            EXPECT_TRUE(lock());
            EXPECT_EQ(Page(), "library");  // not under the box's caller
        };
        c.open();
        dialogs_->whileOpen = nullptr;
        lock();  // the dialog case: no box ran the lock
        for (int i = 0; i < 100 && Page() != "unlock"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Flush();
        }
        main().SetLockAfter(0);
        EXPECT_EQ(Page(), "unlock");
        EXPECT_EQ(app_->vault.state(), vault::VaultState::Locked);
        EXPECT_EQ(app_->vault.path(), P("v.kdx"));
        EXPECT_FALSE(DuiLib::IsWindowVisible(app_->modifyPwdWnd));
        EXPECT_EQ(app_->modifyPwdWnd->pm().FindControl("editPassword")->GetText(), "");
        EXPECT_TRUE(DuiLib::IsWindowEnabled(&main()));
        ClearMessages();
        TypeInto("editPasswordLogin", "secret1");
        Click("btnUnlockLogin");
        ASSERT_EQ(Page(), "library");
        EXPECT_EQ(app_->vault.entries().size(), entries);  // the draft was not saved
        EXPECT_EQ(Messages(), c.afterUnlock);
        main().LockVault();
        dialogs_->answers.clear();
        ClearMessages();
    }
}

// A vault path too long for the title line keeps its file name: the
// folders give way in the middle, and the whole path is the line's tooltip.
TEST_F(UnlockPageTest, LongVaultPathKeepsItsFileNameAndTellsTheWholePath) {
    struct Case {
        std::string path;
        size_t room;  // bytes the line takes
        std::string shown;
    } cases[] = {
        {"/a/b/v.kdx", 100, "- /a/b/v.kdx*"},
        {"/home/ann/Documents/v.kdx", 20, "- /home/an…/v.kdx*"},
        {"/文档/保险箱/v.kdx", 18, "- /文…/v.kdx*"},  // never half a character
        {"/d/abcdefghij.kdx", 14, "- …/a…kdx*"},    // the name alone is too long
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::TitleFor(c.path, [&](const std::string& t) { return t.size() <= c.room; }), c.shown)
            << c.path;
    }

    std::string dir = P("");
    for (char part : {'x', 'y', 'z'}) dir += "/" + std::string(50, part);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/MyCoffer.kdx";
    MakeVault(path, "secret1");
    dialogs_->opened = {{path}};
    Click("btnOpenKDXFile");
    ASSERT_EQ(app_->vault.path(), path);
    for (const char* page : {"unlock", "library"}) {
        SCOPED_TRACE(page);
        if (std::string(page) == "library") {
            TypeInto("editPasswordLogin", "secret1");
            Click("btnUnlockLogin");
        }
        ASSERT_EQ(Page(), page);
        DuiLib::CControlUI* line = Find("labelKdxFile");
        const std::string shown = line->GetText();
        EXPECT_EQ(shown.rfind("- " + path.substr(0, 5), 0), 0u) << shown;
        EXPECT_NE(shown.find("…/MyCoffer.kdx*"), std::string::npos) << shown;
        EXPECT_LE(DuiLib::Backend()->MeasureText(shown, main().pm().GetFont(line->GetFont())).cx,
                  line->GetFixedWidth());
        EXPECT_EQ(line->GetToolTip(), path);
    }
    main().ShowCreatePage();
    EXPECT_EQ(Find("labelKdxFile")->GetToolTip(), "");
}

// The desktop's window title names the attached vault, and only then.
TEST_F(UnlockPageTest, WindowTitleNamesTheAttachedVault) {
    auto title = [] {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && w->title().startsWith("v.kdx")) return w->title().toStdString();
        return std::string();
    };
    EXPECT_EQ(title(), "v.kdx \u2013 Corvex");
    TypeInto("editPasswordLogin", "secret1");
    Click("btnUnlockLogin");
    ASSERT_EQ(Page(), "library");
    EXPECT_EQ(title(), "v.kdx \u2013 Corvex");
    main().ShowCreatePage();
    EXPECT_EQ(title(), "");
}

// The lock icon locks at once; unsaved entry text never holds a lock off:
// it is discarded, and the next unlock names the entry.
TEST_F(UnlockPageTest, LockIconAndIdleLockDiscardUnsavedTextAndSaySo) {
    for (bool idle : {false, true}) {
        SCOPED_TRACE(idle ? "idle" : "icon");
        TypeInto("editPasswordLogin", "secret1");
        Click("btnUnlockLogin");
        ASSERT_EQ(Page(), "library");
        Click("optItemLib");
        TypeInto("editTitle", idle ? "idle draft" : "draft");
        if (idle) {
            main().SetLockAfter(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_TRUE(main().LockIfIdle());
            main().SetLockAfter(0);
        } else {
            Click("btnLock");
        }
        EXPECT_EQ(Page(), "unlock");
        EXPECT_EQ(app_->vault.state(), vault::VaultState::Locked);
        ClearMessages();
        TypeInto("editPasswordLogin", "secret1");
        Click("btnUnlockLogin");
        ASSERT_EQ(Page(), "library");
        EXPECT_EQ(Messages(), std::vector<std::string>{std::string("保险箱锁定时，条目“") +
                                                       (idle ? "idle draft" : "draft") +
                                                       "”未保存的修改已被放弃"});
        Click("btnLock");
        ClearMessages();
    }
}

// A close request waits while a dialog shows, as auto-lock does: what it
// holds is finished first. The end of the session closes regardless.
TEST_F(UnlockPageTest, ClosingWaitsForAnOpenDialogUnlessTheSessionEnds) {
    TypeInto("editPasswordLogin", "secret1");
    Click("btnUnlockLogin");
    ASSERT_EQ(Page(), "library");
    ui::CMainWnd* main = app_->mainWnd;
    Click("btnModifyPassword");
    ASSERT_TRUE(DuiLib::IsWindowVisible(app_->modifyPwdWnd));
    main->SendMessage(DuiLib::WM_CLOSE);
    Flush();
    EXPECT_EQ(app_->mainWnd, main);
    EXPECT_TRUE(DuiLib::IsWindowVisible(app_->modifyPwdWnd));
    main->SendMessage(DuiLib::WM_CLOSE, ui::kCloseWithoutAsking);
    Flush();
    EXPECT_EQ(app_->mainWnd, nullptr);
    delete main;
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
    ASSERT_FALSE(DuiLib::IsWindowEnabled(&main()));
    DuiLib::input::Key(app_->modifyPwdWnd, DuiLib::VK_ESCAPE);
    Flush();
    EXPECT_FALSE(DuiLib::IsWindowVisible(app_->modifyPwdWnd));
    EXPECT_TRUE(DuiLib::IsWindowEnabled(&main()));

    ui::CGroupEditWnd* group = app_->groupEditWnd;
    ASSERT_NE(group, nullptr);
    DuiLib::DestroyWindow(group);  // the dialog deletes itself
    Flush();
    EXPECT_EQ(app_->groupEditWnd, nullptr);
    ASSERT_NE(app_->mainWnd, nullptr);
    Click("btnModifyPassword");  // the frame still answers
    EXPECT_TRUE(DuiLib::IsWindowVisible(app_->modifyPwdWnd));
}

}  // namespace
}  // namespace apptest
