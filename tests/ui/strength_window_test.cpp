// The vault password's strength meter on the create page and in the
// change-password dialog, and the question a weak vault password asks.
#include <filesystem>

#include "kit/qt/input_driver.h"
#include "kit/window.h"
#include "vault/vault.h"
#include "window_fixture.h"

namespace apptest {
namespace {

using namespace DuiLib;

// Typed passwords and what the meter says of them (one core at 4 million
// guesses a second).
struct Shown {
    const char* password;
    const char* text;
} const kShown[] = {
    {"password", "密码强度：弱，离线猜出估计用时 不到一秒"},
    {"kitten42x", "密码强度：一般，离线猜出估计用时 5 秒"},
    {"Tr0ub4dor", "密码强度：良好，离线猜出估计用时 16 分钟"},
    {"Ghy7&kd", "密码强度：强，离线猜出估计用时 4 小时"},
    {"blue-Otter-92", "密码强度：强，离线猜出估计用时 30 年"},
    {"x7#Kq9!vLm2@Wp4", "密码强度：强，离线猜出估计用时 几个世纪"},
};

// The question both pages ask before accepting a weak vault password; its time is the meter's
// figure for "password".
constexpr char kWeakQuestion[] =
    "这个密码强度弱：得到保险箱文件副本的人离线猜出它估计用时 不到一秒。\r\n\r\n仍要使用这个密码吗？";

class StrengthWindowTest : public WindowTest {};

TEST_F(StrengthWindowTest, CreatePageMeasuresAndAsksAboutAWeakPassword) {
    UseDocumentsFolder();
    OpenWindows();
    ASSERT_EQ(Page(), "create");
    EXPECT_EQ(Find("labelStrengthCreate")->GetText(), "");
    for (const Shown& s : kShown) {
        // Empties the field so each case is measured on its own password only.
        Find("editPasswordCreate")->SetText("");
        TypeInto("editPasswordCreate", s.password);
        EXPECT_EQ(Find("labelStrengthCreate")->GetText(), s.text) << s.password;
    }

    // Cancel (the default) goes back to the field; OK makes the vault.
    Find("editKDXFileCreate")->SetText(P("weak.kdx"));
    Find("editPasswordCreate")->SetText("");
    TypeInto("editPasswordCreate", "password");
    TypeInto("editPasswordReCreate", "password");
    ClearMessages();
    // Scripts the answer to the next message box: Cancel first, then OK further down.
    dialogs_->answers = {IDCANCEL};
    Click("btnCommitCreate");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(LastMessage()->text, kWeakQuestion);
    // Masks everything but the button set and default button: OK and Cancel, with Cancel as the
    // default.
    EXPECT_EQ(LastMessage()->flags & (MB_TYPEMASK | MB_DEFMASK), MB_OKCANCEL | MB_DEFBUTTON2);
    EXPECT_EQ(Page(), "create");
    // After Cancel, focus goes back to the password field and no vault file is written.
    EXPECT_TRUE(Find("editPasswordCreate")->IsFocused());
    EXPECT_FALSE(std::filesystem::exists(P("weak.kdx")));
    dialogs_->answers = {IDOK};
    Click("btnCommitCreate");
    EXPECT_EQ(Page(), "library");
    EXPECT_TRUE(std::filesystem::exists(P("weak.kdx")));

    // A password that is not weak asks nothing; the meter starts empty again.
    Click("btnCreateKDXFile");
    // Starting a new create empties the meter again.
    EXPECT_EQ(Find("labelStrengthCreate")->GetText(), "");
    Find("editKDXFileCreate")->SetText(P("strong.kdx"));
    TypeInto("editPasswordCreate", "blue-Otter-92");
    TypeInto("editPasswordReCreate", "blue-Otter-92");
    ClearMessages();
    Click("btnCommitCreate");
    // A strong password is committed without any question.
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Page(), "library");
}

TEST_F(StrengthWindowTest, ChangePasswordDialogMeasuresAndAsksAboutAWeakPassword) {
    // The vault is made with a strong password and unlocked first, because the change-password
    // button is on the library page.
    MakeVault(P("v.kdx"), "blue-Otter-92");
    ASSERT_TRUE(app_->vault.Attach(P("v.kdx")));
    OpenWindows();
    TypeInto("editPasswordLogin", "blue-Otter-92");
    Click("btnUnlockLogin");
    ASSERT_EQ(Page(), "library");
    HWND dialog = app_->modifyPwdWnd;
    auto inDialog = [&](const char* name) { return app_->modifyPwdWnd->pm().FindControl(name); };
    // Clears the field, clicks it for focus, types real keystrokes into the dialog and flushes, so
    // the dialog's meter updates as it would for a user.
    auto typeInDialog = [&](const char* name, const std::string& text) {
        inDialog(name)->SetText("");
        Click(dialog, inDialog(name));
        input::Type(dialog, text);
        Flush();
    };

    Click("btnModifyPassword");
    ASSERT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(inDialog("labelStrength")->GetText(), "");
    for (const Shown& s : kShown) {
        typeInDialog("editPassword", s.password);
        EXPECT_EQ(inDialog("labelStrength")->GetText(), s.text) << s.password;
    }

    typeInDialog("editPassword", "password");
    typeInDialog("editPasswordRe", "password");
    ClearMessages();
    dialogs_->answers = {IDCANCEL};
    Click(dialog, inDialog("btnModifyPwd"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(LastMessage()->text, kWeakQuestion);
    // The question is owned by the dialog, so it appears over the dialog and not the main window.
    EXPECT_EQ(LastMessage()->owner, dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(inDialog("editPassword")->IsFocused());
    dialogs_->answers = {IDOK};
    Click(dialog, inDialog("btnModifyPwd"));
    // The password change runs as a job; the test waits for it before reading the success message.
    WaitForJob();
    EXPECT_EQ(LastMessage()->text, "修改密码成功。");
    // Releases the app's hold on the file so a second Vault can attach and check that the new
    // password works.
    LetGoOfVault();
    vault::Vault v;
    ASSERT_TRUE(v.Attach(P("v.kdx")));
    EXPECT_TRUE(v.VerifyPassword("password"));
}

}  // namespace
}  // namespace apptest
