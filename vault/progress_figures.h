#pragma once

#include <cstdint>
#include <string>

#include "vault/job_progress.h"

namespace vault {

// What a progress display shows of a running job, computed from the record as
// it stands. The progress window and the command line's bar use the same
// figures.

// Percentage done: 100 when there are no blocks at all, else
// chunksDone * 100 / totalChunks, truncated.
int JobPercent(const JobProgress& progress);

// Bytes per second: bytesDone * 1000 / elapsedMs, truncated; 165,675,008
// (shown as "158 MB") while no time has been counted.
int64_t JobSpeed(const JobProgress& progress);

// A byte count for the progress line: "%d B" below 0 and up to 1,024,
// "%d KB" up to 1,048,576, "%d MB" up to 1,073,741,824, "%0.2f GB" above.
std::string FormatProgressSize(int64_t bytes);

// "%d/%d 个文件 %s/%s 速度: %s/s": files done of total, bytes done of total,
// speed.
std::string JobInfoLine(const JobProgress& progress);

}  // namespace vault
