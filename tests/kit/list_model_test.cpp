// The list's selection model and its model rows: ranges instead of per-row
// flags, rows made only for the view, and the open control registration.
#include <gtest/gtest.h>

#include <numeric>

#include "harness.h"
#include "kit/control_factory.h"
#include "kit/controls/list.h"
#include "kit/controls/list_selection.h"
#include "kit/qt/input_driver.h"

namespace DuiLib {
namespace {

namespace in = DuiLib::input;
using Ranges = std::vector<std::pair<int, int>>;

// Traced: "deselect across ranges" selects 0–2, 5–7 and 9, then clearing 1–8 leaves {0,0} and
// {9,9}; in "negative rows ignored", -5..-1 is dropped and -3..1 is cut to 0..1.
TEST(ListSelectionTest, RangesMergeSplitAndFollowTheirRows) {
    struct Step {
        int first, last;
        bool selected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Ranges ranges;
    };
    const Case cases[] = {
        {"adjacent rows join", {{1, 1, true}, {2, 2, true}, {0, 0, true}}, {{0, 2}}},
        {"a gap is filled", {{0, 1, true}, {5, 6, true}, {2, 4, true}}, {{0, 6}}},
        {"reversed range", {{9, 3, true}}, {{3, 9}}},
        {"deselect splits", {{0, 9, true}, {4, 5, false}}, {{0, 3}, {6, 9}}},
        {"deselect across ranges", {{0, 2, true}, {5, 7, true}, {9, 9, true}, {1, 8, false}}, {{0, 0}, {9, 9}}},
        {"negative rows ignored", {{-5, -1, true}, {-3, 1, true}}, {{0, 1}}},
    };
    for (const Case& c : cases) {
        CListSelection sel;
        for (const Step& s : c.steps) sel.Set(s.first, s.last, s.selected);
        EXPECT_EQ(sel.Ranges(), c.ranges) << c.name;
        int count = 0;
        // The expected count comes from the ranges, e.g. {0,3},{6,9} gives 4 + 4 = 8.
        for (const auto& r : c.ranges) count += r.second - r.first + 1;
        EXPECT_EQ(sel.Count(), count) << c.name;
        std::vector<int> walked;
        // Next(-1) gives the first selected row and a negative result ends the walk; the walk must
        // match Rows().
        for (int i = sel.Next(-1); i >= 0; i = sel.Next(i)) walked.push_back(i);
        EXPECT_EQ(walked, sel.Rows()) << c.name;
    }

    // Removing a row closes the gap; the current row and anchor move up.
    CListSelection sel;
    sel.Set(0, 2, true);
    sel.Set(4, 5, true);
    sel.SetCurrent(5);
    sel.SetAnchor(3);
    // Row 3 was unselected, so rows 4–5 become 3–4 and join 0–2 into 0–4; current 5 becomes 4, and
    // the anchor on the removed row becomes -1.
    sel.Removed(3);
    EXPECT_EQ(sel.Ranges(), (Ranges{{0, 4}}));
    EXPECT_EQ(sel.Current(), 4);
    EXPECT_EQ(sel.Anchor(), -1);

    // A reorder carries the selected rows to their new places.
    sel.Reset();
    sel.Set(0, true);
    sel.Set(3, true);
    sel.SetCurrent(3);
    // New position i takes old row order[i], so old row 0 goes to 3 and old row 3 to 0, and the
    // current row 3 becomes 0.
    sel.Remap({3, 2, 1, 0});  // reversed
    EXPECT_EQ(sel.Rows(), (std::vector<int>{0, 3}));
    EXPECT_EQ(sel.Current(), 0);
    EXPECT_FALSE(sel.Contains(1));
}

// Rows "row N" with a size column; reorderable.
class NumberModel : public IListModelUI {
  public:
    // rows_[i] is the number shown at position i, starting as 0..n-1; Reorder permutes it so Data
    // and Tag follow the rows.
    explicit NumberModel(int n) : rows_(static_cast<size_t>(n)) { std::iota(rows_.begin(), rows_.end(), 0); }
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    std::string Data(int row, int column) const override {
        int n = rows_[static_cast<size_t>(row)];
        // Column 0 gives "row N" and any other column N×10, e.g. row 5000 gives "50000".
        return column == 0 ? "row " + std::to_string(n) : std::to_string(n * 10);
    }
    // The tag is the number plus one, so row 5000 has tag 5001.
    UINT_PTR Tag(int row) const override { return static_cast<UINT_PTR>(rows_[static_cast<size_t>(row)]) + 1; }
    void Reorder(const std::vector<int>& order) override {
        std::vector<int> next;
        for (int old : order) next.push_back(rows_[static_cast<size_t>(old)]);
        rows_ = next;
    }
    std::vector<int> rows_;
};

struct ModelList {
    kittest::TestWindow w{"demo.xml"};
    CListUI* list = nullptr;
    CDialogBuilder rows;
    std::vector<ListViewChange> changes;

    bool Open(IListModelUI* model) {
        if (!w.Open()) return false;
        list = w.Find<CListUI>("list");
        // The handler is set before SetModel and the first layout, so the notices they cause are
        // recorded (the test expects kRefill first).
        list->SetViewChangeHandler([this](ListViewChange c) { changes.push_back(c); });
        // The list calls this to build row controls from row.xml as it needs them.
        list->SetModel(model, [this] { return rows.Create("row.xml", &w, nullptr); });
        w.pm.UpdateLayout();
        return true;
    }
    std::string TextAt(POINT pt) {
        // GetItemAt gives a control only for a row in view; otherwise "(none)".
        CControlUI* row = list->GetItemAt(list->RowAtPoint(pt));
        auto* cells = row ? static_cast<CContainerUI*>(row->GetInterface("Container")) : nullptr;
        return cells ? cells->GetItemAt(0)->GetText() : "(none)";
    }
};

TEST(ModelListTest, OnlyTheRowsInViewAreControlsAndScrollingShowsTheOthers) {
    kittest::Setup();
    NumberModel model(10000);
    ModelList m;
    ASSERT_TRUE(m.Open(&model));
    CListUI* list = m.list;
    EXPECT_EQ(list->GetCount(), 10000);
    const RECT body = list->GetList()->GetPos();
    // One more than the full rows that fit, since a partial row can show at top and bottom, e.g. a
    // 200-pixel body and 24-pixel rows gives 8 + 1 = 9.
    const int inView = static_cast<int>(RectHeight(body) / list->GetRowHeight()) + 1;
    EXPECT_LE(static_cast<CContainerUI*>(list->GetList())->GetCount(), inView);
    // The rows are 24 pixels high, so the range is 240,000 minus the visible height.
    EXPECT_EQ(list->GetScrollRange().cy, 10000L * 24 - RectHeight(body));

    // 5 pixels into the second visible row.
    POINT second{body.left + 20, body.top + 24 + 5};
    EXPECT_EQ(m.TextAt(second), "row 1");
    EXPECT_EQ(list->GetItemAt(5000), nullptr);  // not in view: no control
    EXPECT_EQ(list->GetCellText(5000, 1), "50000");
    EXPECT_EQ(list->GetRowTag(5000), 5001u);

    // Scrolled down 5000 rows, the second visible row is row 5001, with tag 5002.
    list->SetScrollPos(SIZE{0, 24 * 5000});
    EXPECT_EQ(m.TextAt(second), "row 5001");
    EXPECT_EQ(list->RowAtPoint(second), 5001);
    EXPECT_EQ(list->GetItemAt(5001)->GetTag(), 5002u);
    EXPECT_EQ(m.changes, std::vector<ListViewChange>({ListViewChange::kRefill, ListViewChange::kScroll}));
    // Past the last row: nothing.
    list->SetScrollPos(SIZE{0, list->GetScrollRange().cy});
    // At the end of the range, the bottom pixel of the body falls on the last row.
    EXPECT_EQ(list->RowAtPoint(POINT{body.left + 20, body.bottom - 1}), 9999);
}

TEST(ModelListTest, ClicksKeysAndSelectAllWorkOnModelRows) {
    kittest::Setup();
    NumberModel model(10000);
    ModelList m;
    ASSERT_TRUE(m.Open(&model));
    CListUI* list = m.list;
    const RECT body = list->GetList()->GetPos();
    auto rowPoint = [&](int visibleRow) { return POINT{body.left + 20, body.top + 24 * visibleRow + 5}; };

    in::Click(m.w, rowPoint(1));
    EXPECT_EQ(list->GetCurSel(), 1);
    // Far down, Shift+click: one range of 5,002 rows.
    list->SetScrollPos(SIZE{0, 24 * 5000});
    // The click on row 1 set the anchor; Shift+click on visible row 2 (row 5002) selects rows
    // 1–5002, 5002 rows.
    in::Click(m.w, rowPoint(2), in::kShift);
    EXPECT_EQ(list->GetCurSel(), 5002);
    EXPECT_EQ(list->GetSelectItemCount(), 5002);
    // Controls made for rows inside the range show them as selected.
    EXPECT_TRUE(dynamic_cast<IListItemUI*>(list->GetItemAt(5001))->IsSelected());
    // Ctrl+click takes one out.
    in::Click(m.w, rowPoint(1), in::kCtrl);
    // Visible row 1 is row 5001 here; Ctrl+click takes it out, leaving 5001 rows.
    EXPECT_FALSE(list->IsSelectedIndex(5001));
    EXPECT_EQ(list->GetSelectItemCount(), 5001);
    // End goes to the last row, scrolled into view.
    list->SetFocus();
    in::Key(m.w, VK_END);
    EXPECT_EQ(list->GetCurSel(), 9999);
    EXPECT_EQ(list->GetScrollPos().cy, list->GetScrollRange().cy);
    EXPECT_NE(list->GetItemAt(9999), nullptr);

    list->SelectAllItems();
    EXPECT_EQ(list->GetSelectItemCount(), 10000);
    EXPECT_EQ(list->GetNextSelItem(9998), 9999);

    // A reorder keeps the selection with its rows; a reset forgets it.
    list->UnSelectAllItems();
    list->SelectItem(0);
    std::vector<int> reversed(10000);
    for (int i = 0; i < 10000; ++i) reversed[static_cast<size_t>(i)] = 9999 - i;
    // In the reversed order, row 0 moves to 9999 and the selection and current row move with it.
    ASSERT_TRUE(list->ReorderRows(reversed));
    EXPECT_EQ(list->GetSelectedIndexes(), std::vector<int>{9999});
    EXPECT_EQ(list->GetCurSel(), 9999);
    EXPECT_EQ(list->GetCellText(0, 0), "row 9999");
    EXPECT_EQ(m.changes.back(), ListViewChange::kSort);
    // A reset clears the selection and current row and scrolls back to the top.
    list->ModelReset();
    EXPECT_EQ(list->GetSelectItemCount(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->GetScrollPos().cy, 0);
    EXPECT_EQ(m.changes.back(), ListViewChange::kRefill);
    // Rows cannot be added to a model list by hand; RemoveAll empties it.
    EXPECT_FALSE(list->Add(m.rows.Create("row.xml", &m.w, nullptr)));
    // RemoveAll also drops the model.
    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetModel(), nullptr);
}

class ProbeControl : public CControlUI {
  public:
    std::string_view GetClass() const override { return "Probe"; }
};
// The tag is matched without regard to case: the lower-case "kittestprobe" builds it.
KIT_REGISTER_CONTROL(ProbeControl, "KitTestProbe");

TEST(ControlRegistrationTest, RegisteredTagsBuildAndKeepTheirFirstFactory) {
    CControlUI* made = CreateKitControl("kittestprobe");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), "Probe");
    delete made;
    // A tag already registered, in any case, or a built-in tag such as "Button" is refused, and
    // the first factory stays.
    EXPECT_FALSE(RegisterControl("KITTESTPROBE", [] { return new CControlUI; }));
    EXPECT_FALSE(RegisterControl("Button", [] { return new CControlUI; }));
    // An unknown tag builds nothing.
    EXPECT_EQ(CreateKitControl("no-such-tag"), nullptr);
}

}  // namespace
}  // namespace DuiLib
