/*
 * Checks the UTF-8 and GB18030 conversions: a round trip, unchanged ASCII and empty text, and
 * refusal of broken input in either direction.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextEncodingTest, ChineseRoundTripsAsTwoBytesEach) {
    std::string gb, back;
    ASSERT_TRUE(Utf8ToGb18030("网站", &gb));
    EXPECT_EQ(gb, "\xCD\xF8\xD5\xBE");
    ASSERT_TRUE(Gb18030ToUtf8(gb, &back));
    EXPECT_EQ(back, "网站");
}

TEST(TextEncodingTest, AsciiAndEmptyPassThrough) {
    std::string out;
    ASSERT_TRUE(Utf8ToGb18030("abc", &out));
    EXPECT_EQ(out, "abc");
    ASSERT_TRUE(Utf8ToGb18030("", &out));
    EXPECT_EQ(out, "");
}

TEST(TextEncodingTest, BrokenInputIsRefused) {
    std::string out = "x";
    EXPECT_FALSE(Utf8ToGb18030("a\xFF", &out));
    // A refused conversion also clears the output, so the "x" put there beforehand is gone.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(Gb18030ToUtf8("\x81", &out));  // a lead byte cut off
}

}  // namespace
}  // namespace platform
