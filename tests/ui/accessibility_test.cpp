#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <functional>
#include <memory>

#include "harness.h"
#include "kit/controls/edit.h"
#include "kit/controls/list.h"
#include "kit/qt/input_driver.h"
#include "kit/qt/qt_accessible.h"
#include "kit/qt/qt_window.h"
#include "layout_host.h"

// The accessible tree of the real layouts, read through Qt's accessibility
// API as the desktop's screen-reader bridge reads it.
namespace DuiLib {
namespace {

namespace in = DuiLib::input;

QAccessibleInterface* WindowOf(CWindowWnd& w) {
    return QAccessible::queryAccessibleInterface(
        static_cast<QtNativeWindow*>(w.Native())->widget());
}

void Visit(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& f) {
    f(node);
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* c = node->child(i);
        ASSERT_TRUE(c);
        EXPECT_EQ(node->indexOfChild(c), i);
        EXPECT_EQ(c->parent(), node);
        Visit(c, f);
    }
}

QAccessibleInterface* Named(CWindowWnd& w, const QString& name) {
    QAccessibleInterface* found = nullptr;
    Visit(WindowOf(w), [&](QAccessibleInterface* n) {
        if (!found && n->text(QAccessible::Name) == name) found = n;
    });
    return found;
}

void UseSkin(const char* dir) {
    platform::Status status;
    CPaintManagerUI::SetSkin(CSkin::FromFolder(dir, &status));
}

// A layout of the vault program's skin in a shown window.
std::unique_ptr<layouthost::LayoutWindow> OpenAppLayout(const char* file) {
    kittest::Setup();
    UseSkin(CORVEX_SOURCE_DIR "/ui/skin");
    auto w = std::make_unique<layouthost::LayoutWindow>(file);
    EXPECT_TRUE(w->Open()) << file;
    return w;
}

// The events the kit hands to Qt's accessibility bridge, as (type, name of
// the object).
struct Recorder {
    Recorder() {
        events().clear();
        ObserveAccessibleEvents([](QAccessibleEvent* e) {
            QAccessibleInterface* i = e->accessibleInterface();
            events().emplace_back(e->type(), i ? i->text(QAccessible::Name) : QString());
        });
    }
    ~Recorder() { ObserveAccessibleEvents(nullptr); }
    static std::vector<std::pair<QAccessible::Event, QString>>& events() {
        static std::vector<std::pair<QAccessible::Event, QString>> e;
        return e;
    }
    bool Saw(QAccessible::Event type, const QString& name) const {
        for (auto& [t, n] : events())
            if (t == type && n == name) return true;
        return false;
    }
};

// The change-password dialog as a reader meets it: roles, names (the label
// before an edit names it), states and actions.
TEST(AccessibilityTest, ChangePasswordDialogHasRolesNamesStatesAndActions) {
    auto window = OpenAppLayout("ModifyPwdWnd.xml");
    layouthost::LayoutWindow& w = *window;
    struct Want {
        const char* name;
        QAccessible::Role role;
        bool password;
        const char* action;
    } wants[] = {
        {"关闭", QAccessible::PushButton, false, "Press"},
        {"修改保险箱密码", QAccessible::StaticText, false, nullptr},
        {"新密码", QAccessible::EditableText, true, nullptr},
        {"确认密码", QAccessible::EditableText, true, nullptr},
        {"解锁文件", QAccessible::EditableText, false, nullptr},
        {"显示密码", QAccessible::CheckBox, false, "Toggle"},
        {"浏览...", QAccessible::PushButton, false, "Press"},
        {"确定", QAccessible::PushButton, false, "Press"},
        {"返回", QAccessible::PushButton, false, "Press"},
    };
    for (const Want& want : wants) {
        QAccessibleInterface* n = Named(w, QString::fromUtf8(want.name));
        ASSERT_TRUE(n) << want.name;
        EXPECT_EQ(n->role(), want.role) << want.name;
        EXPECT_EQ(n->state().passwordEdit, want.password) << want.name;
        EXPECT_FALSE(n->state().invisible) << want.name;
        EXPECT_FALSE(n->rect().isEmpty()) << want.name;
        if (want.action) {
            auto* actions = n->actionInterface();
            ASSERT_TRUE(actions) << want.name;
            EXPECT_TRUE(actions->actionNames().contains(QString(want.action))) << want.name;
        }
    }
    EXPECT_EQ(WindowOf(w)->role(), QAccessible::Window);
    // The rectangle is the control's, on the screen.
    QAccessibleInterface* ok = Named(w, "确定");
    RECT rc = w.pm.FindControl("btnModifyPwd")->GetPos();
    QPoint origin = static_cast<QtNativeWindow*>(w.Native())->widget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(ok->rect(), QRect(origin + QPoint(rc.left, rc.top), QSize(rc.right - rc.left, rc.bottom - rc.top)));
    // Toggling through the reader checks the option; disabling shows.
    QAccessibleInterface* view = Named(w, "显示密码");
    EXPECT_FALSE(view->state().checked);
    view->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(view->state().checked);
    w.pm.FindControl("btnSelectFileKey")->SetEnabled(false);
    EXPECT_TRUE(Named(w, "浏览...")->state().disabled);
}

// A typed or set password never appears in any name, value or description
// of the tree, focused (the desktop's field) or not: only its mask.
TEST(AccessibilityTest, PasswordTextIsNeverExposed) {
    auto window = OpenAppLayout("ModifyPwdWnd.xml");
    layouthost::LayoutWindow& w = *window;
    auto* edit = static_cast<CEditUI*>(w.pm.FindControl("editPassword"));
    Recorder recorder;
    auto noSecret = [&w](const char* when) {
        Visit(WindowOf(w), [when](QAccessibleInterface* n) {
            for (auto t : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
                EXPECT_FALSE(n->text(t).contains("s3cret")) << when;
            if (auto* text = n->textInterface()) {
                EXPECT_FALSE(text->text(0, text->characterCount()).contains("s3cret")) << when;
            }
        });
        for (auto& [type, name] : Recorder::events()) EXPECT_FALSE(name.contains("s3cret"));
    };
    edit->SetText("s3cret");
    noSecret("unfocused");
    EXPECT_EQ(Named(w, "新密码")->text(QAccessible::Value), QString(6, QChar(0x25CF)));
    in::Click(w, in::Center(edit->GetPos()));
    ASSERT_TRUE(static_cast<QtNativeWindow*>(w.Native())->lineEdit());
    in::Type(w, "x");
    EXPECT_EQ(edit->GetText(), "s3cretx");
    noSecret("focused");
    // The desktop's field is in the tree, named like the edit, as password text.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(
        static_cast<QtNativeWindow*>(w.Native())->lineEdit());
    EXPECT_EQ(field->parent(), WindowOf(w));
    EXPECT_GE(WindowOf(w)->indexOfChild(field), 0);
    EXPECT_EQ(field->text(QAccessible::Name), "新密码");
    EXPECT_TRUE(field->state().passwordEdit);
}

// Every control a user can reach, on every page of both programs' layouts,
// has a name to be heard by.
TEST(AccessibilityTest, EveryReachableControlOfEveryPageHasAName) {
    kittest::Setup();
    for (const char* dir : {CORVEX_SOURCE_DIR "/ui/skin", CORVEX_SOURCE_DIR "/uninstall/skin"}) {
        UseSkin(dir);
        for (const std::string& file : layouthost::LayoutNames(*CPaintManagerUI::GetSkin())) {
            layouthost::LayoutWindow w(file);
            // Row templates are drawn empty: their cells are filled by the windows.
            if (!w.Open() || w.pm.GetRoot()->GetInterface("ListItem")) continue;
            auto check = [&](const std::string& page) {
                Visit(WindowOf(w), [&](QAccessibleInterface* n) {
                    // (A menu's own name is not said; its entries are.)
                    if (n->state().focusable && n->role() != QAccessible::Window &&
                        n->role() != QAccessible::PopupMenu) {
                        EXPECT_FALSE(n->text(QAccessible::Name).isEmpty())
                            << file << page << " role " << n->role();
                    }
                });
            };
            check("");
            for (const layouthost::Page& page : layouthost::HiddenPages(w.pm.GetRoot())) {
                layouthost::ShowPage(page, true);
                check(" page " + page.page->GetName());
                layouthost::ShowPage(page, false);
            }
        }
    }
}

// Focus moves and list selections are announced; a list's rows are list
// items named by their cells, selected and focused as the list says.
TEST(AccessibilityTest, FocusAndSelectionAreAnnounced) {
    auto window = OpenAppLayout("MainWnd.xml");
    layouthost::LayoutWindow& w = *window;
    auto* list = static_cast<CListUI*>(w.pm.FindControl("listItems"));
    CDialogBuilder rows;
    for (const char* title : {"邮箱", "银行"}) {
        CControlUI* row = rows.Create("listitem.xml", &layouthost::TrackControls(), nullptr);
        ASSERT_TRUE(row);
        list->Add(row);
        w.pm.FindSubControlByName(row, "item_title")->SetText(title);
        w.pm.FindSubControlByName(row, "item_username")->SetText("me");
    }
    w.pm.UpdateLayout();
    QAccessibleInterface* table = Named(w, "密码条目");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->role(), QAccessible::List);
    EXPECT_TRUE(table->state().multiSelectable);
    ASSERT_EQ(table->childCount(), 2);
    QAccessibleInterface* second = table->child(1);
    EXPECT_EQ(second->role(), QAccessible::ListItem);
    EXPECT_EQ(second->text(QAccessible::Name), "银行 me");

    Recorder recorder;
    w.pm.SetFocus(list);
    EXPECT_TRUE(recorder.Saw(QAccessible::Focus, "密码条目"));
    in::Key(w, VK_END);
    EXPECT_TRUE(recorder.Saw(QAccessible::Selection, "银行 me"));
    EXPECT_TRUE(second->state().selected);
    EXPECT_TRUE(second->state().focused);
    EXPECT_FALSE(table->child(0)->state().selected);
    // Tab onwards: the next control is announced as it takes the focus.
    in::Key(w, VK_TAB);
    QAccessibleInterface* focus = WindowOf(w)->focusChild();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(recorder.Saw(QAccessible::Focus, focus->text(QAccessible::Name)));
    // A row that goes away takes its accessible object with it.
    QAccessible::Id id = QAccessible::uniqueId(second);
    list->RemoveAt(1);
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
    EXPECT_EQ(table->childCount(), 1);
}

}  // namespace
}  // namespace DuiLib
