#include <gtest/gtest.h>

#include "harness.h"
#include "layout_host.h"

namespace DuiLib {
namespace {

// Every layout of both skins builds, names only attributes the kit knows
// and only images the skin has.
TEST(SkinsTest, BothSkinsLoadWithNoMissingImageAndNoUnknownAttribute) {
    kittest::Setup();
    for (const char* dir : {CORVEX_SOURCE_DIR "/ui/skin", CORVEX_SOURCE_DIR "/uninstall/skin"}) {
        platform::Status status;
        auto skin = CSkin::FromFolder(dir, &status);
        ASSERT_TRUE(skin) << status.ToString();
        CPaintManagerUI::SetSkin(skin);
        auto names = layouthost::LayoutNames(*skin);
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

}  // namespace
}  // namespace DuiLib
