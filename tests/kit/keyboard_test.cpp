#include <gtest/gtest.h>

#include "harness.h"
#include "kit/controls/list.h"
#include "kit/controls/tree.h"
#include "kit/qt/input_driver.h"

// Keyboard walks as tables: key (with modifiers) → the focused control, the
// selection, and what the window was told.
namespace DuiLib {
namespace {

using kittest::TestWindow;
namespace in = DuiLib::input;

struct Step {
    int vk;
    unsigned mods;
    const char* focus;  // name of the focused control ("" = any)
    std::vector<int> selection;
    const char* note;  // "type:sender" of the last note, or ""
};

std::string Focused(TestWindow& w) {
    CControlUI* f = w.pm.GetFocus();
    if (!f) return "(none)";
    // A focused row stands for its list.
    for (CControlUI* p = f; p; p = p->GetParent()) {
        if (p->GetInterface("List")) return p->GetName();
    }
    return f->GetName();
}

std::string LastNote(TestWindow& w) {
    for (auto it = w.notes.rbegin(); it != w.notes.rend(); ++it) {
        if (it->type != "setfocus" && it->type != "killfocus" && it->type != "scroll")
            return it->type + ":" + it->sender;
    }
    return "";
}

void Walk(TestWindow& w, CListUI* list, const std::vector<Step>& steps) {
    int i = 0;
    for (const Step& s : steps) {
        w.notes.clear();
        in::Key(w, s.vk, s.mods);
        in::Flush();
        SCOPED_TRACE("step " + std::to_string(i++));
        if (*s.focus) {
            EXPECT_EQ(Focused(w), s.focus);
        }
        if (list) {
            EXPECT_EQ(list->GetSelectedIndexes(), s.selection);
        }
        if (*s.note) {
            EXPECT_EQ(LastNote(w), s.note);
        }
    }
}

void FillRows(CListUI* list, int n) {
    CDialogBuilder rows;
    for (int i = 0; i < n; ++i) {
        CControlUI* row = rows.Create("row.xml", nullptr, nullptr);
        ASSERT_TRUE(row);
        static_cast<CContainerUI*>(row->GetInterface("Container"))
            ->GetItemAt(0)
            ->SetText("row " + std::to_string(i));
        list->Add(row);
    }
}

// Tab and Shift+Tab visit buttons, options, edits and the list in layout
// order and wrap; Space and Enter press and choose; the focus mark shows
// after keyboard use and goes with a mouse press.
TEST(KeyboardTest, TabWalksTheControlsInLayoutOrderAndKeysPressThem) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    EXPECT_FALSE(w.pm.ShowsFocusMark());
    Walk(w, nullptr,
         {
             {VK_TAB, in::kNone, "closebtn", {}, ""},
             {VK_TAB, in::kNone, "optA", {}, ""},
             {VK_TAB, in::kNone, "optB", {}, ""},
             {VK_SPACE, in::kNone, "optB", {}, "selectchanged:optB"},
             {VK_TAB, in::kNone, "edit", {}, ""},
             {VK_TAB, in::kNone, "edit2", {}, ""},
             {VK_TAB, in::kNone, "list", {}, ""},
             {VK_TAB, in::kNone, "closebtn", {}, ""},
             {VK_RETURN, in::kNone, "closebtn", {}, "click:closebtn"},
             {VK_TAB, in::kShift, "list", {}, ""},
             {VK_TAB, in::kShift, "edit2", {}, ""},
         });
    EXPECT_TRUE(w.pm.ShowsFocusMark());
    in::Click(w, in::Center(w.Find<CControlUI>("optA")->GetPos()));
    EXPECT_FALSE(w.pm.ShowsFocusMark());
    // A disabled or hidden control is no stop.
    w.Find<CControlUI>("optB")->SetEnabled(false);
    w.Find<CControlUI>("edit")->SetVisible(false);
    std::vector<std::string> names;
    for (CControlUI* c : w.pm.TabOrder()) names.push_back(c->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"closebtn", "optA", "edit2", "list"}));
}

// Arrows, Home, End and the Page keys move in a list; Shift and Ctrl extend
// the selection as Shift- and Ctrl-clicks do; the Menu key and Shift+F10 ask
// for the row's menu.
TEST(KeyboardTest, ListKeysMoveAndExtendTheSelectionAndOpenTheMenu) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    auto* list = w.Find<CListUI>("list");
    FillRows(list, 30);
    w.pm.UpdateLayout();
    w.pm.SetFocus(list);
    std::vector<int> all(30);
    for (int i = 0; i < 30; ++i) all[i] = i;
    Walk(w, list,
         {
             {VK_DOWN, in::kNone, "list", {0}, "itemselect:list"},
             {VK_DOWN, in::kNone, "list", {1}, "itemselect:list"},
             {VK_DOWN, in::kShift, "list", {1, 2}, "itemselect:list"},
             {VK_DOWN, in::kShift, "list", {1, 2, 3}, "itemselect:list"},
             {VK_UP, in::kShift, "list", {1, 2}, "itemselect:list"},
             {VK_DOWN, in::kCtrl, "list", {1, 2, 3}, ""},
             {VK_HOME, in::kNone, "list", {0}, "itemselect:list"},
             {VK_UP, in::kNone, "list", {0}, ""},
             {VK_END, in::kNone, "list", {29}, "itemselect:list"},
             {VK_DOWN, in::kNone, "list", {29}, ""},
             {VK_HOME, in::kShift, "list", all, ""},
             {VK_APPS, in::kNone, "list", all, "menu:list"},
             {VK_F10, in::kShift, "list", all, "menu:list"},
         });
    EXPECT_EQ(list->GetCurSel(), 0);
    // The menu's point is the current row's centre, as a right click there gives.
    in::Key(w, VK_APPS);
    POINT expected = in::Center(list->GetItemAt(0)->GetPos());
    EXPECT_EQ(w.NotesOf("menu").back().lParam, MAKELPARAM(expected.x, expected.y));
    // Page Down moves a page of rows at a time (a plain move leaves one row
    // selected), and shows the row.
    in::Key(w, VK_NEXT);
    int paged = list->GetCurSel();
    EXPECT_GT(paged, 1);
    EXPECT_LT(paged, 29);
    in::Key(w, VK_NEXT);
    EXPECT_GT(list->GetCurSel(), paged);
    EXPECT_EQ(list->GetSelectItemCount(), 1);
    in::Key(w, VK_END);
    RECT body = list->GetList()->GetPos(), last = list->GetItemAt(29)->GetPos();
    EXPECT_LE(last.bottom, body.bottom);
    EXPECT_GE(last.top, body.top);
}

// Up and Down skip closed children; Right opens a node, Left closes it and
// then goes to the parent.
TEST(KeyboardTest, TreeKeysOpenCloseAndSkipHiddenNodes) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    auto* host = static_cast<CContainerUI*>(w.Find<CControlUI>("list")->GetParent());
    auto* tree = new CTreeViewUI;
    tree->SetName("tree");
    host->Add(tree);
    auto node = [](const char* text) {
        auto* n = new CTreeNodeUI;
        n->SetItemText(text);
        return n;
    };
    CTreeNodeUI* a = node("a");
    CTreeNodeUI* b = node("b");
    tree->Add(a);
    a->AddChildNode(node("a1"));
    tree->Add(b);
    w.pm.UpdateLayout();
    w.pm.SetFocus(tree);
    Walk(w, tree,
         {
             {VK_DOWN, in::kNone, "tree", {0}, "itemselect:tree"},
             {VK_DOWN, in::kNone, "tree", {1}, "itemselect:tree"},
             {VK_LEFT, in::kNone, "tree", {0}, "itemselect:tree"},
             {VK_LEFT, in::kNone, "tree", {0}, ""},
             {VK_DOWN, in::kNone, "tree", {2}, "itemselect:tree"},
             {VK_UP, in::kNone, "tree", {0}, "itemselect:tree"},
             {VK_RIGHT, in::kNone, "tree", {0}, ""},
             {VK_DOWN, in::kNone, "tree", {1}, "itemselect:tree"},
         });
    EXPECT_TRUE(a->IsExpanded());
}

// Escape in a dialog presses its cancel (or close) button; the window's own
// hook takes over when set; a window without an owner ignores it.
TEST(KeyboardTest, EscapeActsAsTheDialogsCancelButton) {
    kittest::Setup();
    TestWindow main("demo.xml");
    ASSERT_TRUE(main.Open());
    in::Key(main, VK_ESCAPE);
    EXPECT_TRUE(main.NotesOf("click").empty());

    TestWindow dialog("demo.xml");
    ASSERT_TRUE(dialog.Open(&main));
    in::Key(dialog, VK_ESCAPE);
    ASSERT_EQ(dialog.NotesOf("click").size(), 1u);
    EXPECT_EQ(dialog.NotesOf("click")[0].sender, "closebtn");
    // From inside a field too.
    in::Click(dialog, in::Center(dialog.Find<CControlUI>("edit")->GetPos()));
    in::Key(dialog, VK_ESCAPE);
    EXPECT_EQ(dialog.NotesOf("click").size(), 2u);

    int hooked = 0;
    dialog.pm.SetEscapeAction([&hooked] { return ++hooked > 0; });
    in::Key(dialog, VK_ESCAPE);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(dialog.NotesOf("click").size(), 2u);
}

// A key is used once. Enter in a field whose "return" moves the focus (a page
// switch) does not go on to the control focused meanwhile, and a button fires
// on the release of the key that was pressed on it, never on a release alone.
TEST(KeyboardTest, EnterIsUsedOnceAndButtonsFireOnTheirOwnKeyRelease) {
    kittest::Setup();
    TestWindow w("demo.xml");
    ASSERT_TRUE(w.Open());
    w.onNote = [&w](const kittest::Note& n) {
        if (n.type == "return") w.pm.SetFocus(w.Find<CControlUI>("closebtn"));
    };
    in::Click(w, in::Center(w.Find<CControlUI>("edit")->GetPos()));
    in::Key(w, VK_RETURN);
    in::Flush();
    EXPECT_EQ(w.NotesOf("return").size(), 1u);
    EXPECT_EQ(Focused(w), "closebtn");
    EXPECT_TRUE(w.NotesOf("click").empty());

    struct Case {
        std::vector<std::pair<UINT, int>> keys;  // WM_KEYDOWN/WM_KEYUP with a key
        size_t clicks;
    } cases[] = {
        {{{WM_KEYUP, VK_RETURN}}, 0},                             // a release alone
        {{{WM_KEYDOWN, VK_RETURN}}, 0},                           // not yet released
        {{{WM_KEYDOWN, VK_RETURN}, {WM_KEYUP, VK_RETURN}}, 1},    // released: fires
        {{{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_RETURN}}, 0},     // another key's release
        {{{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}}, 1},
        {{{WM_KEYDOWN, VK_RETURN}, {WM_KEYDOWN, VK_TAB}, {WM_KEYUP, VK_RETURN}}, 0},  // focus left
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(i++));
        w.pm.SetFocus(w.Find<CControlUI>("closebtn"));
        w.notes.clear();
        for (auto [msg, vk] : c.keys) SendMessage(&w, msg, static_cast<WPARAM>(vk), 0);
        in::Flush();
        EXPECT_EQ(w.NotesOf("click").size(), c.clicks);
    }
}

}  // namespace
}  // namespace DuiLib
