/*
 * Checks the online helpers against fixed examples: Base64 encoding with padding, the decoder's
 * rules for where decoding stops, round trips over many lengths, ReplaceAll's left-to-right
 * replacement, and the CRC-16 value.
 */
#include "online/base64.h"

#include <gtest/gtest.h>

#include "online/crc16.h"
#include "online/replace_all.h"

namespace {

using online::Base64Decode;
using online::Base64Encode;

TEST(Base64Test, EncodesWithPadding) {
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    EXPECT_EQ(Base64Encode("a"), "YQ==");
    EXPECT_EQ(Base64Encode(""), "");
    // These three bytes encode to "+/+/", so the two alphabet characters after the letters and
    // digits both appear.
    EXPECT_EQ(Base64Encode(std::string("\xfb\xff\xbf", 3)), "+/+/");
}

TEST(Base64Test, DecodesWithTheStopRules) {
    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"YWJjZA==", "abcd"},
        {"", ""},
        // Past the end counts as not in the alphabet.
        {"YWJjYQ", "abca"},
        {"YWJjY", "abco"},
        // The first byte of a group is always made, whatever the characters.
        {"YQ", "a"},
        {"@@@@", "\xff"},
        // An "=" or foreign character in third or fourth place stops decoding.
        {"YQ==YWJj", "a"},
        {"YWI=YWJj", "ab"},
        {"YW.jYWJj", "a"},
        {"YWJ\xc3YWJj", "ab"},
    };
    // On failure the input text is printed, so a bad case can be told from the others.
    for (const Case& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(Base64Test, RoundTripsEveryLength) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
        // The cast wraps i*37 into a char; lengths 0 to 299 cover every remainder modulo 3, hence
        // every padding case.
        bytes += static_cast<char>(i * 37);
    }
}

TEST(ReplaceAllTest, ReplacesLeftToRightAfterTheInsertedText) {
    using online::ReplaceAll;
    EXPECT_EQ(ReplaceAll("a+b+c", "+", "%2B"), "a%2Bb%2Bc");
    // Inserted text is not searched again, so "aaa" gives six a's instead of looping.
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("xaax", "a", ""), "xx");
    EXPECT_EQ(ReplaceAll("abab", "ab", "b"), "bb");
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(Crc16Test, IsXmodem) {
    // 0x31C3 is the standard XMODEM check value for "123456789"; the empty input gives 0, the
    // start value.
    EXPECT_EQ(online::Crc16("123456789"), 0x31C3);
    EXPECT_EQ(online::Crc16(""), 0);
}

}  // namespace
