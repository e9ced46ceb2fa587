/*
 * Checks the attribute parsers: colours from "#AARRGGBB" or "#RRGGBB" text, rects of four
 * comma-separated numbers, and image strings made of quoted key='value' pairs or a bare file name.
 */
#include "kit/attributes.h"

#include <gtest/gtest.h>

namespace DuiLib {
namespace {

TEST(AttributesTest, ColoursRectsAndImages) {
    EXPECT_EQ(ParseColor("#ff696f75"), 0xff696f75u);
    // Six hex digits get a full 0xff alpha, so "#009cff" becomes 0xff009cff.
    EXPECT_EQ(ParseColor("#009cff"), 0xff009cffu);
    EXPECT_FALSE(ParseColor("ff696f75"));
    EXPECT_FALSE(ParseColor("#ff69zz75"));

    auto r = ParseRect("25,22,0,0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->left, 25);
    EXPECT_EQ(r->top, 22);
    // A rect needs exactly four numbers; a non-number or a fifth value fails.
    EXPECT_FALSE(ParseRect("1,2,x"));
    EXPECT_FALSE(ParseRect("1,2,3,4,5"));

    auto img = ParseImage("file='process.png' source='0,0,151,24' dest='1,1,152,25'");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->file, "process.png");
    EXPECT_TRUE(img->hasSource);
    EXPECT_EQ(img->source.right, 151);
    EXPECT_EQ(img->dest.right, 152);
    EXPECT_EQ(ParseImage("more_normal.png")->file, "more_normal.png");
    // An unknown key or an unclosed quote rejects the whole image string.
    EXPECT_FALSE(ParseImage("file='a.png' bogus='1'"));
    EXPECT_FALSE(ParseImage("file='a.png"));
}

}  // namespace
}  // namespace DuiLib
