// The main window at sizes above its designed one (a tiling desktop's tile,
// a maximised window): every page keeps its layout. Fields stay where the
// page picture has their captions, pictures are not stretched out from under
// their controls, nothing comes to cover something else, and the window
// buttons stay at the right edge.

#include <QWindow>
#include <map>
#include <ostream>

#include "kit/containers.h"
#include "kit/qt/input_driver.h"
#include "kit/qt/qt_window.h"
#include "kit/window.h"
#include "ui/group_edit_wnd.h"
#include "window_fixture.h"

namespace DuiLib {
void PrintTo(const RECT& r, std::ostream* os) {
    *os << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}
}  // namespace DuiLib

namespace apptest {
namespace {

using namespace DuiLib;

struct Placed {
    RECT rc;
    bool onPicture;    // inside an ancestor drawing a whole picture
    RECT fromPicture;  // then its place relative to that picture
    bool picture;      // draws a whole (not nine-part) picture of its own
};

bool WholePicture(CControlUI* c) {
    const std::string& image = c->GetBkImage();
    return !image.empty() && image.find("corner=") == std::string::npos;
}

// Every visible control under `c` that shows something or is named, by a
// name unique in the window (its name and its path of child indexes);
// unnamed empty spacers are left out.
void Collect(CControlUI* c, const std::string& path, CControlUI* picture,
             std::map<std::string, Placed>* out) {
    if (!c->IsVisible()) return;
    const RECT rc = c->GetPos();
    if (!c->GetName().empty() || !c->GetBkImage().empty() || !c->GetText().empty()) {
        RECT rel = picture ? OffsetRect(rc, -picture->GetPos().left, -picture->GetPos().top) : rc;
        (*out)[c->GetName() + "@" + path] = Placed{rc, picture != nullptr, rel, WholePicture(c)};
    }
    if (WholePicture(c)) picture = c;
    auto* box = static_cast<IContainerUI*>(c->GetInterface("IContainer"));
    for (int i = 0; box && i < box->GetCount(); ++i)
        Collect(box->GetItemAt(i), path + "/" + std::to_string(i), picture, out);
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT both;
    return IntersectRect(&both, a, b);
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

class WindowSizesTest : public WindowTest {
  protected:
    std::map<std::string, Placed> At(int width, int height) {
        MoveWindow(&main(), 0, 0, width, height);
        Flush();
        RECT client{};
        GetClientRect(&main(), &client);
        EXPECT_EQ(RectWidth(client), width);
        EXPECT_EQ(RectHeight(client), height);
        std::map<std::string, Placed> placed;
        Collect(main().pm().GetRoot(), "", nullptr, &placed);
        return placed;
    }

    // The page shown keeps at each larger size what it has at the designed size.
    void ExpectLayoutHolds(const std::string& page) {
        SCOPED_TRACE(page);
        const std::map<std::string, Placed> designed = At(1182, 730);
        for (auto [width, height] : {std::pair{1400, 900}, {1920, 1080}, {1183, 731}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            const std::map<std::string, Placed> now = At(width, height);
            ASSERT_EQ(now.size(), designed.size());
            const RECT client{0, 0, width, height};
            for (const auto& [name, d] : designed) {
                SCOPED_TRACE(name);
                const Placed& n = now.at(name);
                EXPECT_TRUE(Inside(n.rc, client));
                if (d.picture) {
                    EXPECT_EQ(RectWidth(n.rc), RectWidth(d.rc));
                    EXPECT_EQ(RectHeight(n.rc), RectHeight(d.rc));
                }
                if (d.onPicture) {
                    EXPECT_EQ(n.fromPicture, d.fromPicture);
                }
            }
            // Controls apart at the designed size stay apart.
            for (auto a = designed.begin(); a != designed.end(); ++a) {
                for (auto b = std::next(a); b != designed.end(); ++b) {
                    if (Overlap(a->second.rc, b->second.rc)) continue;
                    EXPECT_FALSE(Overlap(now.at(a->first).rc, now.at(b->first).rc))
                        << a->first << " and " << b->first;
                }
            }
            // The window buttons at the right edge, inside the 1-pixel border.
            EXPECT_EQ(Find("closebtn")->GetPos().right, width - 1);
            EXPECT_EQ(Find("minbtn")->GetPos().right, Find("closebtn")->GetPos().left);
        }
        At(1182, 730);
    }
};

TEST_F(WindowSizesTest, EveryPageKeepsItsLayoutInALargerWindow) {
    UseDocumentsFolder();
    OpenWindows();
    ASSERT_EQ(Page(), "create");
    ExpectLayoutHolds("create");

    MakeVault(P("v.kdx"), "secret1");
    ASSERT_TRUE(app_->vault.Attach(P("v.kdx")));
    main().ShowUnlockPage();
    Flush();
    ASSERT_EQ(Page(), "unlock");
    ExpectLayoutHolds("unlock");

    TypeInto("editPasswordLogin", "secret1");
    Click("btnUnlockLogin");
    ASSERT_EQ(Page(), "library");
    ExpectLayoutHolds("file library");
    Click("optItemLib");
    ExpectLayoutHolds("password library");
}

// The dialogs have one size and belong to the main window: a desktop keeps
// them over it, and a tiling one floats them instead of giving them a tile.
TEST_F(WindowSizesTest, DialogsAreFixedInSizeAndOwnedByTheMainWindow) {
    OpenWindows();
    auto widget = [](HWND h) { return static_cast<QtNativeWindow*>(h->Native())->widget(); };
    struct Case {
        HWND dialog;
        QSize size;
    } cases[] = {{app_->modifyPwdWnd, {502, 325}},
                 {app_->groupEditWnd, {330, 210}},
                 {main().processWnd(), {500, 320}}};
    for (const Case& c : cases) {
        ASSERT_NE(c.dialog, nullptr);
        SCOPED_TRACE(c.dialog->GetWindowClassName());
        EXPECT_EQ(widget(c.dialog)->minimumSize(), c.size);
        EXPECT_EQ(widget(c.dialog)->maximumSize(), c.size);
        ASSERT_NE(widget(c.dialog)->windowHandle(), nullptr);
        EXPECT_EQ(widget(c.dialog)->windowHandle()->transientParent(),
                  widget(&main())->windowHandle());
    }
}

// The designed size is the smallest: the desktop is told so.
TEST_F(WindowSizesTest, TheDesignedSizeIsTheMinimum) {
    OpenWindows();
    MoveWindow(&main(), 0, 0, 800, 600);
    Flush();
    RECT client{};
    GetClientRect(&main(), &client);
    EXPECT_EQ(RectWidth(client), 1182);
    EXPECT_EQ(RectHeight(client), 730);
}

}  // namespace
}  // namespace apptest
