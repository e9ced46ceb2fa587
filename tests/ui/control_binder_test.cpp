// The binder the windows load their layouts through: a layout that does not
// match its code fails at load with the control's name, and notifications
// reach exactly the handler registered for their type and sender.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness.h"
#include "kit/controls/button.h"
#include "kit/controls/edit.h"
#include "kit/skin.h"
#include "layout_host.h"
#include "ui/control_binder.h"

namespace {

using namespace DuiLib;

// Loads the skin folder from the source tree, installs it as the skin every paint manager draws
// from, and opens the group-edit layout. Both tests start here. A failed load is reported through
// EXPECT but still returns the window, so the test goes on.
std::unique_ptr<layouthost::LayoutWindow> OpenGroupDialog() {
    kittest::Setup();
    platform::Status status;
    auto skin = CSkin::FromFolder(CORVEX_SOURCE_DIR "/ui/skin", &status);
    EXPECT_TRUE(skin) << status.ToString();
    CPaintManagerUI::SetSkin(skin);
    auto w = std::make_unique<layouthost::LayoutWindow>("GroupEditWnd.xml");
    EXPECT_TRUE(w->Open());
    return w;
}

// Each case below gets a fresh binder on the same window, so a mismatch one case records cannot
// show up in the next case's status. The status must stay ok for a matching layout. Otherwise it
// must fail with a message that contains the control's name.
TEST(ControlBinderTest, MismatchesAreNamedAtLoad) {
    auto w = OpenGroupDialog();
    struct Case {
        const char* what;
        std::function<void(ui::ControlBinder&)> bind;
        const char* named;  // nullptr: the layout matches
    } cases[] = {
        {"right kinds", [](ui::ControlBinder& b) { EXPECT_NE(b.Bind<CEditUI>("editName"), nullptr); }, nullptr},
        {"missing", [](ui::ControlBinder& b) { EXPECT_EQ(b.Bind<CEditUI>("editNombre"), nullptr); }, "editNombre"},
        {"wrong kind", [](ui::ControlBinder& b) { EXPECT_EQ(b.Bind<CButtonUI>("editName"), nullptr); }, "editName"},
        {"handler for no control", [](ui::ControlBinder& b) { b.OnClick("btnSafe", [] {}); }, "btnSafe"},
        {"registered twice",
         [](ui::ControlBinder& b) {
             // The name exists in the layout, so only the second registration is at fault; it is
             // reported like a missing control, by name.
             b.OnClick("btnSave", [] {});
             b.OnClick("btnSave", [] {});
         },
         "btnSave"},
    };
    // Only `status()` is checked after binding; the lambdas' own EXPECTs check what Bind returned.
    for (const Case& c : cases) {
        ui::ControlBinder binder(w->pm);
        c.bind(binder);
        platform::Status s = binder.status();
        if (!c.named) {
            EXPECT_TRUE(s.ok()) << c.what << ": " << s.ToString();
        } else {
            EXPECT_FALSE(s.ok()) << c.what;
            EXPECT_NE(s.message().find(c.named), std::string::npos) << c.what << ": " << s.message();
        }
    }
}

TEST(ControlBinderTest, NotificationsAndMenuCommandsReachTheirHandlerOnly) {
    auto w = OpenGroupDialog();
    ui::ControlBinder binder(w->pm);
    std::string ran;
    binder.OnClick("btnSave", [&] { ran += "save;"; });
    binder.OnReturn("editName", [&] { ran += "return;"; });
    binder.OnMenu("menuShared", [&] { ran += "shared;"; });
    // The same menu name gets one handler per library, while "menuShared" above was registered
    // without a library.
    binder.OnMenu(ui::Library::kFiles, "menuAdd", [&] { ran += "files-add;"; });
    binder.OnMenu(ui::Library::kPasswords, "menuAdd", [&] { ran += "passwords-add;"; });
    ASSERT_TRUE(binder.status().ok()) << binder.status().ToString();

    TNotifyUI click;
    click.sType = "click";
    click.pSender = w->pm.FindControl("btnSave");
    // The sequence is: a click from btnSave finds its handler; the same sender with type "return"
    // does not, since handlers match on both type and sender; a return from editName does; and a
    // null sender matches nothing.
    EXPECT_TRUE(binder.Dispatch(click));
    click.sType = "return";  // no return handler for the button
    EXPECT_FALSE(binder.Dispatch(click));
    click.pSender = w->pm.FindControl("editName");
    EXPECT_TRUE(binder.Dispatch(click));
    click.pSender = nullptr;
    EXPECT_FALSE(binder.Dispatch(click));

    // "menuShared" answers for a library it was never registered under. "menuAdd" runs only the
    // handler of the library asked for.
    EXPECT_TRUE(binder.RunMenu(ui::Library::kPasswords, "menuShared"));
    EXPECT_TRUE(binder.RunMenu(ui::Library::kPasswords, "menuAdd"));
    EXPECT_TRUE(binder.RunMenu(ui::Library::kFiles, "menuAdd"));
    EXPECT_FALSE(binder.RunMenu(ui::Library::kFiles, "menuNone"));
    // The string records each handler once, in call order, and none for the calls that returned
    // false.
    EXPECT_EQ(ran, "save;return;shared;passwords-add;files-add;");
}

}  // namespace
