/*
 * Checks that a skin loaded from the archive bytes linked into the test matches one loaded from
 * the fixture folder, and that the zipped skin can drive the dialog builder. It also checks that
 * truncated or foreign bytes give back no skin instead of crashing. The archive's name count and
 * one file's bytes are compared; names are found without regard to case.
 */
#include "kit/skin.h"

#include <gtest/gtest.h>

#include "harness.h"
#include "kit/markup.h"
#include "kit/paint_manager.h"

// The archive's bytes and their count are defined outside this file; both tests read only these
// two symbols.
extern const unsigned char kit_fixture_skin[];
extern const unsigned long kit_fixture_skin_size;

namespace DuiLib {
namespace {

TEST(SkinTest, EmbeddedArchiveHoldsTheFolderAndBuilds) {
    kittest::Setup();
    platform::Status status;
    auto zipped = CSkin::FromZip(kit_fixture_skin, kit_fixture_skin_size, &status);
    ASSERT_TRUE(zipped) << status.ToString();
    auto folder = CSkin::FromFolder(kittest::FixtureSkinDir(), &status);
    ASSERT_TRUE(folder);
    EXPECT_EQ(zipped->Names().size(), folder->Names().size());
    ASSERT_TRUE(zipped->Find("BTN_NORMAL.PNG"));  // names are looked up loosely
    EXPECT_EQ(*zipped->Find("btn_normal.png"), *folder->Find("btn_normal.png"));
    // With the zipped skin set, the builder must find and build demo.xml from it with no problems
    // recorded.
    CPaintManagerUI::SetSkin(zipped);
    CDialogBuilder builder;
    CPaintManagerUI pm;
    std::unique_ptr<CControlUI> root(builder.Create("demo.xml", nullptr, &pm));
    EXPECT_TRUE(root);
    EXPECT_TRUE(builder.Problems().empty());
}

TEST(SkinTest, DamagedArchiveIsAnErrorNotACrash) {
    platform::Status status;
    std::vector<unsigned char> bytes(kit_fixture_skin, kit_fixture_skin + kit_fixture_skin_size);
    // Only the first 10 bytes are given, so the archive is cut short and the status must say
    // corruption.
    EXPECT_FALSE(CSkin::FromZip(bytes.data(), 10, &status));
    EXPECT_TRUE(status.IsCorruption());
    const char junk[] = "not a zip archive at all";
    // Bytes that are no archive at all must also fail; the status kind is not checked here.
    EXPECT_FALSE(CSkin::FromZip(junk, sizeof junk, &status));
}

}  // namespace
}  // namespace DuiLib
