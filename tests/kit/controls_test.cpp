#include <gtest/gtest.h>

#include <memory>

#include "harness.h"
#include "kit/controls/edit.h"
#include "kit/controls/list.h"
#include "kit/controls/menu.h"
#include "kit/controls/option.h"
#include "kit/controls/tree.h"
#include "kit/qt/input_driver.h"
#include "kit/qt/qt_window.h"

namespace DuiLib {
namespace {

using kittest::TestWindow;
namespace in = DuiLib::input;

std::vector<std::string> Types(const TestWindow& w) {
    std::vector<std::string> out;
    for (const auto& n : w.notes) {
        if (n.type != "setfocus" && n.type != "killfocus" && n.type != "scroll")
            out.push_back(n.type + ":" + n.sender);
    }
    return out;
}

TEST(ControlsTest, ButtonClicksOnReleaseInsideAndKeepsTheMouseWhilePressed) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    RECT rc = w.Find<CControlUI>("closebtn")->GetPos();
    POINT inside = in::Center(rc);
    // Press, wander off the window, come back, release: one click.
    in::Press(w, inside);
    in::Move(w, POINT{-50, 500});
    EXPECT_FALSE(static_cast<CButtonUI*>(w.Find<CControlUI>("closebtn"))->IsPushed());
    in::Move(w, inside);
    in::Release(w, inside);
    // Press inside, release outside: nothing.
    in::Press(w, inside);
    in::Release(w, POINT{5, 200});
    EXPECT_EQ(Types(w), (std::vector<std::string>{"click:closebtn"}));
    EXPECT_TRUE(w.problems.empty());
    // Resting on the button shows its tooltip.
    in::Move(w, inside);
    EXPECT_EQ(static_cast<QtNativeWindow*>(w.Native())->widget()->toolTip().toStdString(), "关闭");
}

TEST(ControlsTest, AltAndTheShortcutKeyClickTheButton) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    in::Key(w, 'C', in::kAlt);
    in::Key(w, 'X', in::kAlt);  // no control has X
    EXPECT_EQ(Types(w), (std::vector<std::string>{"click:closebtn"}));
    w.Find<CControlUI>("closebtn")->SetEnabled(false);
    in::Key(w, 'C', in::kAlt);
    EXPECT_EQ(w.NotesOf("click").size(), 1u);
}

TEST(ControlsTest, OptionGroupNotifiesClickThenChangesAndExcludes) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    auto* a = w.Find<COptionUI>("optA");
    auto* b = w.Find<COptionUI>("optB");
    ASSERT_TRUE(a->IsSelected());
    struct Probe : INotifyUI {
        COptionUI* b;
        bool selectedAtClick = true;
        void Notify(TNotifyUI& m) override {
            if (m.sType == "click") selectedAtClick = b->IsSelected();
        }
    } probe;
    probe.b = b;
    w.pm.AddNotifier(&probe);
    in::Click(w, in::Center(b->GetPos()));
    EXPECT_FALSE(probe.selectedAtClick);  // the click comes before the flip
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(Types(w),
              (std::vector<std::string>{"click:optB", "selectchanged:optA", "selectchanged:optB"}));
    w.pm.RemoveNotifier(&probe);
}

TEST(ControlsTest, EditTakesTypingThroughTheNativeFieldWithinItsLimit) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    auto* edit = w.Find<CEditUI>("edit");
    in::Click(w, in::Center(edit->GetPos()));
    ASSERT_EQ(w.pm.GetFocus(), edit);
    in::Type(w, "密码abcdef");
    EXPECT_EQ(edit->GetText(), "密码abc");  // maxchar 5 counts characters
    in::Key(w, VK_RETURN);
    EXPECT_EQ(w.NotesOf("return").size(), 1u);
    edit->SetPasswordMode(true);
    edit->SetText("xy");
    in::Type(w, "z");
    EXPECT_EQ(edit->GetText(), "xyz");
    // The password shows the same mask focused (the native field) and not.
    edit->SetText("xyz😀");
    QLineEdit* field = static_cast<QtNativeWindow*>(w.Native())->lineEdit();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->displayText().toStdString(), edit->GetDisplayText());
    EXPECT_EQ(edit->GetDisplayText(), "●●●●●");
    edit->SetText("xyz");
    // Tab moves on to the next field, Shift+Tab back; typing follows the focus.
    in::Key(w, VK_TAB);
    EXPECT_EQ(w.pm.GetFocus(), w.Find<CControlUI>("edit2"));
    in::Type(w, "q");
    EXPECT_EQ(w.Find<CControlUI>("edit2")->GetText(), "q");
    in::Key(w, VK_TAB, in::kShift);
    EXPECT_EQ(w.pm.GetFocus(), edit);
    // A text the program sets is kept whole; only typing is held to the limit.
    edit->SetText("/home/user/Pictures/a-long-unlock-file.jpg");
    in::Type(w, "x");
    EXPECT_EQ(edit->GetText(), "/home/user/Pictures/a-long-unlock-file.jpg");
    // Focus elsewhere: the field goes, the text stays.
    in::Click(w, in::Center(w.Find<CControlUI>("optB")->GetPos()));
    EXPECT_NE(w.pm.GetFocus(), edit);
    EXPECT_EQ(edit->GetText(), "/home/user/Pictures/a-long-unlock-file.jpg");
}

void FillList(TestWindow& w, CListUI* list, const std::vector<std::string>& names) {
    CDialogBuilder rows;
    for (const auto& n : names) {
        CControlUI* row = rows.Create("row.xml", nullptr, nullptr);
        ASSERT_TRUE(row);
        static_cast<CContainerUI*>(row->GetInterface("Container"))->GetItemAt(0)->SetText(n);
        list->Add(row);
    }
    w.pm.UpdateLayout();
}

std::string CellText(CListUI* list, int i) {
    return static_cast<CContainerUI*>(list->GetItemAt(i)->GetInterface("Container"))
        ->GetItemAt(0)
        ->GetText();
}

TEST(ControlsTest, ListSelectsWithModifiersSortsAndKeepsCellsOnColumns) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    auto* list = w.Find<CListUI>("list");
    FillList(w, list, {"delta", "Alpha", "charlie", "bravo"});
    // Cells follow the header's columns.
    auto* row = static_cast<CContainerUI*>(list->GetItemAt(0)->GetInterface("Container"));
    EXPECT_EQ(row->GetItemAt(0)->GetPos().left, list->GetHeader()->GetItemAt(0)->GetPos().left);
    EXPECT_EQ(row->GetItemAt(1)->GetPos().right, list->GetHeader()->GetItemAt(1)->GetPos().right);

    in::Click(w, in::Center(list->GetItemAt(1)->GetPos()));
    in::Click(w, in::Center(list->GetItemAt(3)->GetPos()), in::kShift);
    EXPECT_EQ(list->GetSelectItemCount(), 3);
    in::Click(w, in::Center(list->GetItemAt(2)->GetPos()), in::kCtrl);
    EXPECT_EQ(list->GetSelectedIndexes(), (std::vector<int>{1, 3}));
    EXPECT_EQ(list->GetNextSelItem(-1), 1);
    EXPECT_EQ(list->GetNextSelItem(1), 3);
    EXPECT_EQ(list->GetNextSelItem(3), -1);

    list->SortItems(
        [](UINT_PTR a, UINT_PTR b, UINT_PTR) {
            auto text = [](UINT_PTR r) {
                auto* c = reinterpret_cast<CControlUI*>(r);
                std::string t = static_cast<CContainerUI*>(c->GetInterface("Container"))
                                    ->GetItemAt(0)
                                    ->GetText();
                for (auto& ch : t)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                return t;
            };
            return text(a).compare(text(b));
        },
        0);
    EXPECT_EQ(CellText(list, 0), "Alpha");
    EXPECT_EQ(CellText(list, 3), "delta");
    // The selected rows ("Alpha", "bravo") moved with their indexes.
    EXPECT_EQ(list->GetSelectedIndexes(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(dynamic_cast<IListItemUI*>(list->GetItemAt(0))->IsSelected());

    // Clearing the selection leaves no current row behind.
    list->SelectItem(-1);
    EXPECT_EQ(list->GetSelectItemCount(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);

    // Dragging a header's separator widens its column, and the cells follow.
    CControlUI* headerA = list->GetHeader()->GetItemAt(0);
    POINT sep{headerA->GetPos().right - 1, in::Center(headerA->GetPos()).y};
    in::Press(w, sep);
    in::Move(w, POINT{sep.x + 30, sep.y});
    in::Release(w, POINT{sep.x + 30, sep.y});
    w.pm.UpdateLayout();
    EXPECT_EQ(headerA->GetWidth(), 150);
    auto* first = static_cast<CContainerUI*>(list->GetItemAt(0)->GetInterface("Container"));
    EXPECT_EQ(first->GetItemAt(0)->GetPos().right, headerA->GetPos().right);
    EXPECT_TRUE(w.NotesOf("headerclick").empty());

    // A press on a header item asks the window to sort.
    in::Click(w, in::Center(list->GetHeader()->GetItemAt(1)->GetPos()));
    ASSERT_EQ(w.NotesOf("headerclick").size(), 1u);
    EXPECT_EQ(w.NotesOf("headerclick")[0].sender, "header_b");

    // Right click on a row: "menu" from the list.
    in::RightClick(w, in::Center(list->GetItemAt(2)->GetPos()));
    ASSERT_EQ(w.NotesOf("menu").size(), 1u);
    EXPECT_EQ(w.NotesOf("menu")[0].sender, "list");
}

TEST(ControlsTest, ListScrollsToShowTheSelectedRow) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    auto* list = w.Find<CListUI>("list");
    std::vector<std::string> names(40, "row");
    FillList(w, list, names);
    EXPECT_GT(list->GetScrollRange().cy, 0);
    list->SelectItem(39);
    EXPECT_EQ(list->GetScrollPos().cy, list->GetScrollRange().cy);
    EXPECT_LE(list->GetItemAt(39)->GetPos().bottom, list->GetList()->GetPos().bottom);

    // The scroll bar at the right edge: dragging its thumb to the top scrolls
    // back, and the press selects nothing.
    RECT body = list->GetList()->GetPos();
    POINT thumb{body.right - 3, body.bottom - 10};
    in::Press(w, thumb);
    in::Move(w, POINT{thumb.x, body.top - 200});
    in::Release(w, POINT{thumb.x, body.top - 200});
    EXPECT_EQ(list->GetScrollPos().cy, 0);
    EXPECT_EQ(list->GetCurSel(), 39);
    // A press on the track below the thumb pages down.
    in::Click(w, POINT{thumb.x, body.bottom - 5});
    EXPECT_EQ(list->GetScrollPos().cy, RectHeight(body));
}

TEST(ControlsTest, TreeFolderButtonIsACheckBoxAndQueuedDoubleClickCollapses) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    auto* host = w.Find<CContainerUI>("list")->GetParent();
    auto* tree = new CTreeViewUI;
    tree->SetName("tree");
    static_cast<CContainerUI*>(host->GetInterface("Container"))->Add(tree);
    auto* top = new CTreeNodeUI;
    top->SetItemText("top");
    tree->Add(top);
    auto* child = new CTreeNodeUI;
    child->SetItemText("child");
    ASSERT_TRUE(top->SetAttribute("folderattr", "width=\"45\" height=\"24\"") == AttrResult::kOk);
    top->AddChildNode(child);
    auto* tail = new CTreeNodeUI;
    tail->SetVisible(false);
    tree->Add(tail);
    EXPECT_EQ(tree->GetItemIndex(child), 1);
    EXPECT_EQ(tree->GetItemIndex(tail), 2);
    EXPECT_TRUE(child->IsVisible());
    EXPECT_EQ(top->GetFolderButton()->GetFixedWidth(), 45);

    w.pm.SendNotify(top, "itemdbclick", 0, 0, true);
    EXPECT_TRUE(child->IsVisible());  // not before the queue runs
    in::Flush();
    EXPECT_TRUE(top->GetFolderButton()->GetCheck());
    EXPECT_FALSE(child->IsVisible());
    top->GetFolderButton()->SetCheck(false);
    EXPECT_TRUE(child->IsVisible());

    tree->Remove(top);
    EXPECT_EQ(tree->GetCount(), 1);
    EXPECT_EQ(tree->GetItemAt(0), tail);
}

TEST(ControlsTest, MenuPostsTheChosenNameToItsOwnerAndCloses) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    CMenuWnd* menu = CMenuWnd::Show(w, "menu.xml", POINT{10, 10});
    ASSERT_TRUE(menu);
    CControlUI* del = menu->GetManager().FindControl("menuDelete");
    ASSERT_TRUE(del);
    in::Click(menu->GetHWND(), in::Center(del->GetPos()));
    in::Flush();
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].msg, WM_MENU_COMMAND);
    EXPECT_EQ(w.messages[0].text, "menuDelete");

    // Escape closes without a command.
    CMenuWnd* again = CMenuWnd::Show(w, "menu.xml", POINT{10, 10});
    ASSERT_TRUE(again);
    HWND h = again->GetHWND();
    in::Key(h, VK_ESCAPE);
    in::Flush();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(w.messages.size(), 1u);

    // The keyboard: the entries have the focus, Down moves, Enter picks.
    CMenuWnd* keyed = CMenuWnd::Show(w, "menu.xml", POINT{10, 10});
    ASSERT_TRUE(keyed);
    h = keyed->GetHWND();
    in::Key(h, VK_DOWN);
    in::Key(h, VK_DOWN);
    in::Key(h, VK_RETURN);
    in::Flush();
    EXPECT_FALSE(IsWindow(h));
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages[1].text, "menuDelete");
}

// A press outside an open menu closes it without a command and still acts
// where it landed (the menu does not swallow it); keys aimed at the owner
// reach the menu while it is open.
TEST(ControlsTest, MenuClosesOnAPressOutsideThatStillActsWhereItLanded) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    POINT at{200, 150};
    ClientToScreen(w, &at);
    auto open = [&] {
        CMenuWnd* menu = CMenuWnd::Show(w, "menu.xml", at);
        EXPECT_TRUE(menu);
        return menu ? menu->GetHWND() : nullptr;
    };
    auto* optB = w.Find<COptionUI>("optB");
    auto* list = w.Find<CListUI>("list");

    HWND menu = open();
    in::Click(w, in::Center(optB->GetPos()));
    in::Flush();
    EXPECT_FALSE(IsWindow(menu));
    EXPECT_TRUE(optB->IsSelected());

    // A right-click elsewhere: the old menu goes, the list asks for its own.
    menu = open();
    w.notes.clear();
    in::RightClick(w, POINT{20, 200});
    in::Flush();
    EXPECT_FALSE(IsWindow(menu));
    ASSERT_EQ(w.NotesOf("menu").size(), 1u);
    EXPECT_EQ(w.NotesOf("menu")[0].control, list);

    // The keyboard: Down and Enter sent to the owner pick in the menu.
    menu = open();
    in::Key(w, VK_DOWN);
    in::Key(w, VK_RETURN);
    in::Flush();
    EXPECT_FALSE(IsWindow(menu));
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].text, "menuAdd");

    // While the owner is disabled (a modal dialog over it) the press only closes.
    menu = open();
    EnableWindow(w, false);
    w.Find<COptionUI>("optA")->Selected(true);
    in::Click(w, in::Center(optB->GetPos()));
    in::Flush();
    EnableWindow(w, true);
    EXPECT_FALSE(IsWindow(menu));
    EXPECT_FALSE(optB->IsSelected());
    EXPECT_EQ(w.messages.size(), 1u);
}

}  // namespace
}  // namespace DuiLib
