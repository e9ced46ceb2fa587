/*
 * Derives what a progress display shows from a JobProgress record: the percentage, the speed,
 * sizes in B, KB, MB or GB, and the info line. The info line fills the translated pattern with
 * five figures in order. Each counter is loaded separately, so one line may mix values read at
 * slightly different moments.
 */
#include "vault/progress_figures.h"

#include <cstdio>

#include "platform/i18n.h"

namespace vault {

int JobPercent(const JobProgress& progress) {
    int64_t total = progress.totalChunks.load(std::memory_order_relaxed);
    // A job with no blocks counts as finished, which also avoids dividing by zero; 3 of 8 blocks
    // gives 300 / 8 = 37.
    if (total <= 0) return 100;
    int64_t done = progress.chunksDone.load(std::memory_order_relaxed);
    return static_cast<int>(done * 100 / total);
}

int64_t JobSpeed(const JobProgress& progress) {
    int64_t ms = progress.elapsedMs.load(std::memory_order_relaxed);
    // With no elapsed time the division is skipped and a fixed figure is returned; 5,000,000 bytes
    // after 2,000 ms gives 2,500,000 per second.
    if (ms == 0) return 165675008;
    return progress.bytesDone.load(std::memory_order_relaxed) * 1000 / ms;
}

std::string FormatProgressSize(int64_t v) {
    char text[64];
    if (v < 0) {
        // A negative count prints its low 32 bits as a signed number, so -1 prints as "-1 B".
        std::snprintf(text, sizeof text, "%d B", static_cast<int32_t>(static_cast<uint32_t>(v)));
    } else if (v > 1073741824) {
        // Each bound is strict, so exactly 1,048,576 prints as "1024 KB" and 1,073,741,824 as
        // "1024 MB".
        std::snprintf(text, sizeof text, "%0.2f GB", static_cast<double>(v) / 1073741824.0);
    } else if (v > 1048576) {
        std::snprintf(text, sizeof text, "%d MB", static_cast<int>(v / 1048576));
    } else if (v > 1024) {
        std::snprintf(text, sizeof text, "%d KB", static_cast<int>(v / 1024));
    } else {
        std::snprintf(text, sizeof text, "%d B", static_cast<int>(v));
    }
    return text;
}

std::string JobInfoLine(const JobProgress& progress) {
    // The pattern in the windows' language, each "%s" filled in order.
    const std::string values[] = {std::to_string(progress.filesDone.load()),
                                  std::to_string(progress.totalFiles.load()),
                                  FormatProgressSize(progress.bytesDone.load()),
                                  FormatProgressSize(progress.totalBytes.load()),
                                  FormatProgressSize(JobSpeed(progress))};
    const std::string pattern = platform::Tr("%s/%s 个文件 %s/%s 速度: %s/s");
    std::string line;
    size_t next = 0, from = 0;
    // Each "%s" takes the next value, a marker past the fifth is dropped with nothing in its
    // place, and the text after the last marker is appended on return.
    for (size_t at; (at = pattern.find("%s", from)) != std::string::npos; from = at + 2) {
        line.append(pattern, from, at - from);
        if (next < std::size(values)) line += values[next++];
    }
    return line.append(pattern, from, std::string::npos);
}

}  // namespace vault
