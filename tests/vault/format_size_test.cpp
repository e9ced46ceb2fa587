/*
 * Checks FormatSize against a table: up to 1024 as whole Bytes, and above each 1024 step the next
 * unit with two decimals. Negative values keep only their low 32 bits.
 */
#include "vault/format_size.h"

#include <gtest/gtest.h>

namespace vault {
namespace {

TEST(FormatSizeTest, UnitsAndBoundaries) {
    const struct {
        int64_t n;
        const char* text;
    } cases[] = {
        {0, "0 Byte"},           {1024, "1024 Byte"},
        {1025, "1.00 KB"},       {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},    {1073741824, "1024.00 MB"},
        {1073741825, "1.00 GB"}, {int64_t{5} << 40, "5120.00 GB"},
        {-5, "-5 Byte"},         {-(int64_t{1} << 32) + 7, "7 Byte"},  // low 32 bits
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSize(c.n), c.text) << c.n;
}

}  // namespace
}  // namespace vault
