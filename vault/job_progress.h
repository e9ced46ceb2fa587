#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/status.h"
#include "vault/file_layout.h"
#include "vault/job_sink.h"

namespace vault {

// The window message a job's events become in the desktop program
// (WM_USER + 100). wParam is the JobEvent, lParam 0 or the re-key result.
inline constexpr uint32_t WM_JOB_PROGRESS = 1124;

// Size of one data block: contents move, are encrypted and are counted in
// blocks of this many plain bytes.
inline constexpr int64_t kJobBlockSize = 16384;

// A failure inside a job: which item (a source path, a stored name, the
// vault) and why.
struct JobFailure {
    std::string item;
    platform::Status status;
};

// The one record a job shares with the user interface: its parameters, set by
// the starter before the job's thread exists, and its running counters,
// written by the job and read by the user interface at any time.
//
// Threads: the counters and the cancel flag are atomics, so the user
// interface may read them (and set cancelRequested) while the job runs. The
// parameters are written only before the job's thread is created. The list of
// finished items and of failures has its own lock.
struct JobProgress {
    // Counters (written by the job).
    std::atomic<int32_t> totalFiles{0};   // export: set by the starter
    std::atomic<int64_t> totalChunks{0};  // sum over the files of ceil(size / 16,384)
    std::atomic<int64_t> totalBytes{0};   // byte total shown to the user
    std::atomic<int32_t> filesDone{0};
    std::atomic<int64_t> chunksDone{0};
    std::atomic<int64_t> bytesDone{0};
    std::atomic<int32_t> elapsedMs{0};  // working time of the job
    // 1 = stop as soon as possible. Set by the user interface; the job resets
    // it to 0 as its first action. Lock-free, so a signal handler may set it.
    std::atomic<int32_t> cancelRequested{0};

    // Parameters (written by the starter).
    JobSink* progressWindow = nullptr;     // receives every event; may be null
    int32_t preview = 0;                   // export: 1 = a preview of one file
    int32_t groupId = 0;                   // add: the group that receives the files
    std::string exportFolder;              // export: destination folder
    int32_t deleteSources = 0;             // add: 1 = delete each source once it is stored
    uint8_t newKey[16] = {};               // re-key: the key of the new password
    std::vector<FileEntry> exportEntries;  // export: copies of the entries, in list order
    // export: per entry, 1 = never replace a file of its name: keep both, the
    // export under a free name "name (1).ext". Empty: every entry replaces.
    std::vector<uint8_t> exportKeep;

    JobProgress() = default;
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    // Back to the all-zero state a starter begins from. Only while no job runs.
    void Clear();

    bool cancelled() const { return cancelRequested.load(std::memory_order_acquire) != 0; }
    void RequestCancel() { cancelRequested.store(1, std::memory_order_release); }

    // Posts an event to progressWindow, if any.
    void Post(JobEvent event, int64_t lparam = 0);

    // The block step: a block of `bytes` bytes was written.
    void BlockStep(int64_t bytes, int32_t elapsed);
    // The block steps of `bytes` bytes written in one go: one per 16,384
    // bytes (the last may be shorter), each polling the cancel flag. False as
    // soon as a cancel is seen.
    bool BlockSteps(int64_t bytes, const class FileClock& clock);
    // The file step: `item` (the stored name of an added file, the path of an
    // exported one, the name of a re-keyed one) is finished. The item is
    // recorded before filesDone grows, so a reader that sees filesDone == n
    // finds n finished items.
    void FileStep(const std::string& item);

    // Records a failure inside the job. A failure is never silent: the end
    // report reads these.
    void Fail(std::string item, platform::Status status);

    std::vector<std::string> finished() const;
    std::vector<JobFailure> failures() const;
    // The finished item with the given index; empty when there is none yet.
    std::string FinishedItem(size_t index) const;

  private:
    mutable std::mutex report_mutex_;
    std::vector<std::string> finished_;
    std::vector<JobFailure> failures_;
};

}  // namespace vault

namespace vault {

// The time base of one file of an add or export job: working time counts
// only while a file is being moved, so the time between files is left out.
class FileClock {
  public:
    explicit FileClock(const JobProgress& progress);
    // The job's working time now: the base plus the time since this file began.
    int32_t Elapsed() const;

  private:
    int32_t base_;
    uint64_t start_;
};

// Blocks moved per read and write (4 MiB). Contents are encrypted per
// 16,384-byte block and every block but a file's last is full, so moving
// many blocks per call gives the same bytes with fewer system calls and lets
// the disk work in large pieces. A cancel is seen within one transfer.
inline constexpr int64_t kBlocksPerTransfer = 256;
inline constexpr int64_t kTransferSize = kJobBlockSize * kBlocksPerTransfer;

// ceil(size / 16,384), for every size a vault record may carry.
inline int64_t BlockCount(int64_t size) {
    return size <= 0 ? 0 : size / kJobBlockSize + (size % kJobBlockSize != 0 ? 1 : 0);
}

}  // namespace vault
