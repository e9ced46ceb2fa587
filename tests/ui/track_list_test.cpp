/*
 * Parameterized tests drive a CTrackListUI with mouse gestures made of press, move, release and
 * click steps. Each test then checks the selection, the current row, the notifications, the scroll
 * offset, and that tracking and the band have ended. Each Case opens a fresh window from
 * tracklist.xml and fills it with rows from trackrow.xml. It runs its setup steps, clears the
 * notes, and only then runs the gesture under test, so the compared notes belong to that gesture
 * alone. Other tests check the class, interfaces and band defaults, and repeat the rules on a
 * 1000-row model that creates row controls only for rows in view.
 */
#include "ui/track_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "harness.h"
#include "kit/qt/input_driver.h"

namespace DuiLib {
namespace {

namespace in = DuiLib::input;

// Layout "tracklist.xml": the list's body starts at y 40 and ends at 140;
// rows are 20 high, so row i spans y 40+20i .. 60+20i; x 80 is in the text
// cell. The label "outside" lies below the list (y 150..190).
POINT Row(int i) { return POINT{80, 50 + 20 * i}; }
// With four rows or fewer the rows end by y 120, so y 130 is inside the body but past the last
// row, and a press here hits no row.
constexpr POINT kBelowRows{80, 130};
// Inside the "outside" label, off the list, so moves and releases here leave the list's area.
constexpr POINT kOutside{80, 170};

struct Step {
    enum Kind { kPress, kMove, kRelease, kClick } kind;
    POINT at;
    // Modifier keys passed to the input driver with the event; none unless a case sets Ctrl or
    // Shift.
    unsigned mods = in::kNone;
};

struct Case {
    const char* name;
    int rows;
    bool dragSelect;
    std::vector<Step> setup;  // gestures before the one under test
    std::vector<Step> gesture;
    // Indexes expected to be selected afterwards, compared as a set; current is the expected
    // GetCurSel, -1 when no row is current.
    std::set<int> selected;
    int current;
    std::vector<std::string> notes;  // "type:sender:wParam:lParam"
    // Expected vertical scroll offset after the gesture; most cases leave it at 0.
    int scroll = 0;
};

class TrackListTest : public ::testing::TestWithParam<Case> {};


// Replays the steps in order, each through the matching input driver call at its point with its
// modifiers.
void Perform(HWND w, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::kPress:
                in::Press(w, s.at, s.mods);
                break;
            case Step::kMove:
                in::Move(w, s.at, s.mods);
                break;
            case Step::kRelease:
                in::Release(w, s.at, s.mods);
                break;
            case Step::kClick:
                in::Click(w, s.at, s.mods);
                break;
        }
    }
}

TEST_P(TrackListTest, Gesture) {
    const Case& c = GetParam();
    kittest::Setup();
    kittest::TestWindow w("tracklist.xml");
    ASSERT_TRUE(w.Open());
    // The streamed message is only evaluated when the check fails, that is when problems has an
    // element to read.
    ASSERT_TRUE(w.problems.empty()) << w.problems[0].message;
    auto* list = w.Find<CTrackListUI>("list");
    ASSERT_TRUE(list);
    // Only the lowercase "true" turns drag select on (see TrackListBasics), so the value is
    // spelled exactly.
    list->SetAttribute("dragselect", c.dragSelect ? "true" : "false");
    CDialogBuilder rows;
    for (int i = 0; i < c.rows; ++i) {
        CControlUI* row = rows.Create("trackrow.xml", &w, nullptr);
        ASSERT_TRUE(row);
        list->Add(row);
    }
    // Rows get their positions here; without a layout the Row(i) points would hit no row control.
    w.pm.UpdateLayout();
    Perform(w, c.setup);
    // Notes raised by the setup steps are dropped so only the gesture's notes are compared.
    w.notes.clear();
    Perform(w, c.gesture);

    std::set<int> selected(list->GetSelectedIndexes().begin(), list->GetSelectedIndexes().end());
    EXPECT_EQ(selected, c.selected);
    // Each row's own selected flag must agree with the list's index set, not just the list's
    // bookkeeping.
    for (int i = 0; i < list->GetCount(); ++i) {
        EXPECT_EQ(dynamic_cast<IListItemUI*>(list->GetItemAt(i))->IsSelected(),
                  c.selected.count(i) > 0)
            << "row " << i;
    }
    EXPECT_EQ(list->GetCurSel(), c.current);
    std::vector<std::string> notes;
    for (const auto& n : w.notes) {
        // Focus changes and scroll notes are left out; the scroll result is checked through
        // GetScrollPos instead.
        if (n.type == "setfocus" || n.type == "killfocus" || n.type == "scroll") continue;
        notes.push_back(n.type + ":" + n.sender + ":" + std::to_string(n.wParam) + ":" +
                        std::to_string(n.lParam));
    }
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(list->GetScrollPos().cy, c.scroll);
    // Every case must end with tracking stopped and the band hidden, whatever the gesture did.
    EXPECT_FALSE(list->IsTracking());
    EXPECT_FALSE(list->GetBand()->IsVisible());
}

using S = Step;
// In DragNearTheBottom, each move to y 135 scrolls 5 pixels, 15 in all. Content y is then 135 + 15
// - 40 = 110, and 110 / 20 gives row 5, so rows 0..5 are selected and row 5 is current. In the
// Shift cases, lParam of the last itemselect is the anchor row, e.g. "3:1" for a range anchored on
// row 1.
const Case kCases[] = {
    {"PlainClickSelectsOneRow",
     5,
     true,
     {},
     {{S::kClick, Row(2)}},
     {2},
     2,
     {"itemselect:list:2:0", "itemselect:list:2:2", "itemclick:row:0:0"}},
    {"ClickOnSelectedRowStillReportsAtRelease",
     5,
     true,
     {{S::kClick, Row(2)}},
     {{S::kClick, Row(2)}},
     {2},
     2,
     {"itemselect:list:2:2", "itemclick:row:0:0"}},
    {"PressBelowRowsClearsAndOnlyListClicks",
     3,
     true,
     {{S::kClick, Row(1)}},
     {{S::kClick, kBelowRows}},
     {},
     -1,
     {"itemclick:list:0:0"}},
    {"DragFromEmptyAreaUpAcrossRows",
     4,
     true,
     {},
     {{S::kPress, kBelowRows},
      {S::kMove, POINT{90, 100}},
      {S::kMove, Row(1)},
      {S::kRelease, Row(1)}},
     {1, 2, 3},
     1,
     {"itemselect:list:1:1", "itemclick:list:0:0"}},
    {"DragFromRowToEmptyAreaEndsOnLastHit",
     4,
     true,
     {},
     {{S::kPress, Row(1)},
      {S::kMove, POINT{85, 110}},
      {S::kMove, kBelowRows},
      {S::kRelease, kBelowRows}},
     {1, 2, 3},
     3,
     {"itemselect:list:1:0", "itemselect:list:3:1", "itemclick:row:0:0"}},
    {"CtrlClickOnSelectedRowRemovesOnlyIt",
     5,
     true,
     {{S::kClick, Row(1)}, {S::kClick, Row(3), in::kShift}},
     {{S::kClick, Row(2), in::kCtrl}},
     {1, 3},
     3,
     {"itemclick:row:0:0"}},
    {"CtrlClickOnUnselectedRowAddsIt",
     5,
     true,
     {{S::kClick, Row(1)}},
     {{S::kClick, Row(3), in::kCtrl}},
     {1, 3},
     3,
     {"itemselect:list:3:0", "itemclick:row:0:0"}},
    {"ShiftClickSelectsFromAnchor",
     5,
     true,
     {{S::kClick, Row(1)}},
     {{S::kClick, Row(3), in::kShift}},
     {1, 2, 3},
     3,
     {"itemselect:list:3:1", "itemclick:row:0:0"}},
    {"ShiftClickAnchorIsWhereTheLastDragStarted",
     5,
     true,
     {{S::kPress, Row(3)}, {S::kMove, Row(4)}, {S::kRelease, Row(4)}},
     {{S::kClick, Row(1), in::kShift}},
     {1, 2, 3},
     1,
     {"itemselect:list:1:3", "itemclick:row:0:0"}},
    {"WithoutDragSelectAClickKeepsAMultiSelection",
     5,
     false,
     {{S::kClick, Row(1)}, {S::kClick, Row(3), in::kShift}},
     {{S::kClick, Row(2)}},
     {1, 2, 3},
     3,
     {"itemclick:row:0:0"}},
    {"WithoutDragSelectAMoveDrawsNoBand",
     5,
     false,
     {},
     {{S::kPress, Row(1)}, {S::kMove, Row(3)}, {S::kRelease, Row(3)}},
     {1},
     1,
     {"itemselect:list:1:0", "itemclick:row:0:0"}},
    {"DragNearTheBottomScrollsFivePixelsPerMove",
     10,
     true,
     {},
     {{S::kPress, Row(0)},
      {S::kMove, POINT{80, 135}},
      {S::kMove, POINT{81, 135}},
      {S::kMove, POINT{82, 135}},
      {S::kRelease, POINT{82, 135}}},
     {0, 1, 2, 3, 4, 5},
     5,
     {"itemselect:list:0:0", "itemselect:list:5:0", "itemclick:row:0:0"},
     15},
    {"ReleaseOverAnotherControlEndsOnLastHit",
     3,
     true,
     {},
     {{S::kPress, Row(0)}, {S::kMove, Row(2)}, {S::kMove, kOutside}, {S::kRelease, kOutside}},
     {0, 1, 2},
     2,
     {"itemselect:list:0:0", "itemselect:list:2:0", "itemclick:row:0:0"}},
};

// Each instance is reported under its Case name.
INSTANTIATE_TEST_SUITE_P(Gestures, TrackListTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackListBasics, ClassBandAndDragSelectValue) {
    kittest::Setup();
    CTrackListUI list;
    EXPECT_EQ(list.GetClass(), "TrackList");
    EXPECT_EQ(list.GetInterface("TrackList"), &list);
    EXPECT_TRUE(list.GetInterface("List"));
    CControlUI* band = list.GetBand();
    EXPECT_TRUE(band->IsFloat());
    EXPECT_FALSE(band->IsVisible());
    EXPECT_FALSE(band->IsMouseEnabled());
    EXPECT_EQ(band->GetBorderColor(), 0xFF99C9EFu);
    EXPECT_EQ(band->GetBkImage(), "track.png");
    EXPECT_EQ(list.SetAttribute("dragselect", "true"), AttrResult::kOk);
    EXPECT_TRUE(list.IsDragSelect());
    // "TRUE" is not taken as true: the value is matched case-sensitively and drag select goes off.
    list.SetAttribute("dragselect", "TRUE");
    EXPECT_FALSE(list.IsDragSelect());
    CTrackListElementUI row;
    EXPECT_EQ(row.GetClass(), "TrackListElement");
}

// The same rules on model rows: row controls exist only for the rows in
// view, yet a click, a drag across rows scrolled into view and a Shift+click
// select by row index as on a list of row controls.
TEST(TrackListModelRows, ClickDragAndShiftWorkAfterScrolling) {
    // A model of 1000 rows whose cell text is "row N"; reordering is ignored.
    struct Rows : IListModelUI {
        int RowCount() const override { return 1000; }
        std::string Data(int row, int) const override { return "row " + std::to_string(row); }
        void Reorder(const std::vector<int>&) override {}
    } model;
    kittest::Setup();
    kittest::TestWindow w("tracklist.xml");
    ASSERT_TRUE(w.Open());
    auto* list = w.Find<CTrackListUI>("list");
    CDialogBuilder rows;
    // The factory builds a row control from trackrow.xml whenever the list needs one for a row in
    // view.
    list->SetModel(&model, [&] { return rows.Create("trackrow.xml", &w, nullptr); });
    w.pm.UpdateLayout();
    // The body spans y 40..140, so at most five full rows and part of a sixth are visible.
    EXPECT_LE(list->GetList()->GetCount(), 6);  // 100 pixels of 20-pixel rows
    // An offset of 20 * 500 = 10000 puts row 500 at the top, so Row(1) hits row 501.
    list->SetScrollPos(SIZE{0, 20 * 500});

    in::Click(w, Row(1));
    EXPECT_EQ(list->GetCurSel(), 501);
    EXPECT_EQ(list->GetSelectedIndexes(), std::vector<int>{501});
    w.notes.clear();
    in::Press(w, Row(1));
    in::Move(w, POINT{90, 100});
    in::Move(w, Row(3));
    in::Release(w, Row(3));
    EXPECT_EQ(list->GetSelectedIndexes(), (std::vector<int>{501, 502, 503}));
    EXPECT_EQ(list->GetCurSel(), 503);
    EXPECT_EQ(w.NotesOf("itemselect").back().wParam, 503u);
    EXPECT_EQ(w.NotesOf("itemselect").back().lParam, 501);
    EXPECT_FALSE(list->GetBand()->IsVisible());
    // Scrolled back to the top, Shift+click reaches back to the anchor.
    list->SetScrollPos(SIZE{0, 0});
    in::Click(w, Row(0), in::kShift);
    // With the anchor still at 501 from the drag, Shift+click on row 0 selects rows 0..501, which
    // is 502 rows.
    EXPECT_EQ(list->GetSelectItemCount(), 502);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_TRUE(dynamic_cast<IListItemUI*>(list->GetItemAt(0))->IsSelected());
}

}  // namespace
}  // namespace DuiLib
