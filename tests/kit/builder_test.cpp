/*
 * Exercises the layout builder, which loads XML text and turns it into a control tree while
 * collecting non-fatal problems. Each problem carries an element, an attribute and a message, and
 * the tree still builds despite them. One loaded builder can run Create repeatedly, asking a
 * callback only for tags the kit does not know. A missing file or an unclosed tag fails outright.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "kit/containers.h"
#include "kit/controls/button.h"
#include "kit/controls/list.h"

namespace DuiLib {
namespace {

TEST(BuilderTest, ReportsUnknownNamesBadValuesAndMissingImages) {
    kittest::Setup();
    CDialogBuilder builder;
    // Every element but the layout carries at least one fault: stray attributes, a missing image,
    // a non-numeric width and an unknown tag.
    ASSERT_TRUE(builder.LoadText(R"(<Window size="100,100" sparkle="1">
        <VerticalLayout>
          <Button name="b" normalimage="btn_normal.png" hotimage="nothere.png" glow="true"/>
          <Label width="wide"/>
          <Gadget/>
        </VerticalLayout></Window>)",
                                 "t.xml"));
    CPaintManagerUI pm;
    std::unique_ptr<CControlUI> root(builder.Create(nullptr, &pm));
    ASSERT_TRUE(root);
    std::vector<std::string> seen;
    for (const auto& p : builder.Problems())
        seen.push_back(p.element + "/" + p.attribute + ": " + p.message);
    // Problems appear in document order, and a missing image or an unknown element leaves the
    // attribute part empty.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Window/sparkle: unknown attribute",
                        "Button/: missing image nothere.png",
                        "Button/glow: unknown attribute",
                        "Label/width: bad value \"wide\"",
                        "Gadget/: unknown element",
                    }));
    // The Window size still reaches the paint manager despite the unknown attribute beside it.
    EXPECT_EQ(pm.GetInitSize().cx, 100);
}

TEST(BuilderTest, RebuildsFromTheParsedFormWithCallbackAndDefaults) {
    kittest::Setup();
    struct Callback : IDialogBuilderCallback {
        int asked = 0;
        CControlUI* CreateControl(const char* cls) override {
            ++asked;
            return std::string(cls) == "Special" ? new CButtonUI : nullptr;
        }
    } callback;
    CDialogBuilder builder;
    ASSERT_TRUE(builder.LoadText(
        R"(<HorizontalLayout><Special name="s" text="x"/><Label name="l"/></HorizontalLayout>)",
        "row"));
    // Three builds from one load show the parsed form can be rebuilt repeatedly, each time asking
    // the callback for "Special".
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<CControlUI> root(builder.Create(&callback));
        ASSERT_TRUE(root);
        auto* layout = static_cast<CContainerUI*>(root->GetInterface("Container"));
        ASSERT_EQ(layout->GetCount(), 2);
        EXPECT_EQ(layout->GetItemAt(0)->GetClass(), "Button");
        EXPECT_EQ(layout->GetItemAt(0)->GetText(), "x");
    }
    EXPECT_EQ(callback.asked, 3);  // kit tags are never asked for
    EXPECT_TRUE(builder.Problems().empty());
}

TEST(BuilderTest, MissingOrBrokenLayoutFails) {
    kittest::Setup();
    CDialogBuilder builder;
    // A missing file makes Create return null, and the error text names the file.
    EXPECT_EQ(builder.Create("nope.xml"), nullptr);
    EXPECT_NE(builder.Error().find("nope.xml"), std::string::npos);
    EXPECT_FALSE(builder.LoadText("<Window><Label></Window>", "bad.xml"));
}

TEST(BuilderTest, FixtureLayoutsBuildCleanly) {
    kittest::Setup();
    // These are the fixture layouts the control tests open, so each must build with no problems.
    for (const char* file : {"demo.xml", "row.xml", "menu.xml"}) {
        CDialogBuilder builder;
        CPaintManagerUI pm;
        std::unique_ptr<CControlUI> root(builder.Create(file, nullptr, &pm));
        ASSERT_TRUE(root) << file << ": " << builder.Error();
        EXPECT_TRUE(builder.Problems().empty()) << file << ": " << builder.Problems()[0].message;
    }
}

}  // namespace
}  // namespace DuiLib
