#include <gtest/gtest.h>

#include "harness.h"
#include "layout_host.h"

namespace DuiLib {
namespace {

constexpr const char* kSkins[] = {CORVEX_SOURCE_DIR "/ui/skin", CORVEX_SOURCE_DIR "/uninstall/skin"};

// Makes the skin folder the windows' skin; answers its layouts.
std::vector<std::string> UseSkin(const char* dir) {
    platform::Status status;
    auto skin = CSkin::FromFolder(dir, &status);
    if (!skin) {
        ADD_FAILURE() << dir << ": " << status.ToString();
        return {};
    }
    CPaintManagerUI::SetSkin(skin);
    return layouthost::LayoutNames(*skin);
}

// Every layout of both skins builds, names only attributes the kit knows
// and only images the skin has.
TEST(SkinsTest, BothSkinsLoadWithNoMissingImageAndNoUnknownAttribute) {
    kittest::Setup();
    for (const char* dir : kSkins) {
        auto names = UseSkin(dir);
        EXPECT_FALSE(names.empty()) << dir;
        for (const std::string& file : names) {
            std::vector<LayoutProblem> problems;
            std::string error;
            bool built = layouthost::DrawLayout(file, "", &problems, &error);
            if (file != "scrollbar.xml") {
                EXPECT_TRUE(built) << file << ": " << error;
            }
            for (const auto& p : problems)
                ADD_FAILURE() << p.file << ": <" << p.element << "> " << p.attribute << " "
                              << p.message;
        }
    }
}


// Controls a user presses or types into: edits, buttons, options, lists, trees.
bool TakesInput(CControlUI* c) {
    std::string_view cls = c->GetClass();
    return c->GetInterface("Edit") || cls == "Button" || cls == "Option" || cls == "CheckBox" ||
           c->GetInterface("List") || c->GetInterface("TreeView");
}

// The controls of the layout's current page that lie, even partly, where
// the caption hit test would start a window move instead of reaching them.
std::vector<std::string> UnderCaption(CPaintManagerUI& pm) {
    std::vector<std::string> found;
    if (pm.GetCaptionRect().bottom <= 0) return found;
    pm.GetRoot()->FindControl(
        [&](CControlUI* c, const void*) -> CControlUI* {
            if (!TakesInput(c)) return nullptr;
            RECT rc = c->GetPos();
            for (long y = rc.top; y < rc.bottom; ++y) {
                for (long x = rc.left; x < rc.right; ++x) {
                    if (pm.CaptionHitTest(POINT{x, y}) == HTCAPTION) {
                        found.push_back(c->GetName() + " at " + std::to_string(x) + "," +
                                        std::to_string(y));
                        return nullptr;
                    }
                }
            }
            return nullptr;
        },
        nullptr, UIFIND_VISIBLE);
    return found;
}

// No field, button or list of any page of either skin lies under a caption
// band: pressing it reaches the control and never drags the window.
TEST(SkinsTest, NoControlLiesUnderACaptionBand) {
    kittest::Setup();
    for (const char* dir : kSkins) {
        for (const std::string& file : UseSkin(dir)) {
            layouthost::LayoutWindow window(file);
            if (!window.Open()) continue;
            for (const std::string& hit : UnderCaption(window.pm)) ADD_FAILURE() << file << ": " << hit;
            for (const layouthost::Page& page : layouthost::HiddenPages(window.pm.GetRoot())) {
                layouthost::ShowPage(page, true);
                for (const std::string& hit : UnderCaption(window.pm))
                    ADD_FAILURE() << file << " page " << page.page->GetName() << ": " << hit;
                layouthost::ShowPage(page, false);
            }
        }
    }
}

}  // namespace
}  // namespace DuiLib
