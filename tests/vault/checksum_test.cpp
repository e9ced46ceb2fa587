/*
 * Pins Crc32 to a fixed value for "abc" and to zero for empty input, and checks that ScrambleBytes
 * gives fixed bytes and undoes itself when run twice.
 */
#include "vault/checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace vault {
namespace {

TEST(ChecksumTest, Crc32OfAbc) { EXPECT_EQ(Crc32("abc", 3), 0x352441C2u); }

TEST(ChecksumTest, Crc32OfNothingIsZero) { EXPECT_EQ(Crc32("", 0), 0u); }

TEST(ChecksumTest, ScrambleAbcAndBack) {
    std::string s = "abc";
    ScrambleBytes(s.data(), s.size());
    EXPECT_EQ(s, "\xE9\xD9\xC9");
    ScrambleBytes(s.data(), s.size());
    EXPECT_EQ(s, "abc");
}

}  // namespace
}  // namespace vault
