/*
 * Checks how job progress is shown: byte counts as text with a unit, and the percent, speed and
 * summary line worked out from a JobProgress's counters.
 */
#include "vault/progress_figures.h"

#include <gtest/gtest.h>

namespace {

// Up to 1024 of a unit stays in that unit and one byte more moves up, so 1025 bytes gives "1 KB";
// here only gigabytes are shown with decimals.
TEST(ProgressFiguresTest, FormatProgressSize) {
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {-1, "-1 B"},         {0, "0 B"},        {1024, "1024 B"},        {1025, "1 KB"},
        {1048576, "1024 KB"}, {1048577, "1 MB"}, {1073741824, "1024 MB"}, {1073741825, "1.00 GB"},
        {165675008, "158 MB"}};
    for (const Case& c : cases) EXPECT_EQ(vault::FormatProgressSize(c.bytes), c.text) << c.bytes;
}

TEST(ProgressFiguresTest, PercentSpeedAndInfoLine) {
    vault::JobProgress p;
    EXPECT_EQ(vault::JobPercent(p), 100);  // no blocks at all
    EXPECT_EQ(vault::JobSpeed(p), 165675008);
    p.totalChunks = 100;
    p.chunksDone = 37;
    p.totalFiles = 5;
    p.filesDone = 2;
    p.totalBytes = 3 * 1048576 + 1;
    p.bytesDone = 2048;
    p.elapsedMs = 2;
    EXPECT_EQ(vault::JobPercent(p), 37);
    // 2048 bytes in 2 ms makes 1024000 bytes a second, which the summary line shows as 1000 KB/s.
    EXPECT_EQ(vault::JobSpeed(p), 1024000);
    EXPECT_EQ(vault::JobInfoLine(p), "2/5 个文件 2 KB/3 MB 速度: 1000 KB/s");
}

}  // namespace
