/*
 * Implements the record a job shares with its user interface. BlockStep, BlockSteps and FileStep
 * advance the atomic counters and forward JOB_STEP to the sink. Fail, finished, failures and
 * FinishedItem guard the item and failure lists with report_mutex_. FileClock continues from the
 * elapsedMs value read at its construction, so working time builds up file by file.
 */
#include "vault/job_progress.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace vault {

void JobProgress::Clear() {
    totalFiles = 0;
    totalChunks = 0;
    totalBytes = 0;
    filesDone = 0;
    chunksDone = 0;
    bytesDone = 0;
    elapsedMs = 0;
    cancelRequested = 0;
    progressWindow = nullptr;
    preview = 0;
    groupId = 0;
    exportFolder.clear();
    deleteSources = 0;
    // Zeroes the re-key key so no earlier job's key stays in the record.
    std::memset(newKey, 0, sizeof newKey);
    exportEntries.clear();
    exportKeep.clear();
    // The lock covers only the two lists; the atomics and parameters above are reset without it.
    std::lock_guard<std::mutex> lock(report_mutex_);
    finished_.clear();
    failures_.clear();
}

void JobProgress::Post(JobEvent event, int64_t lparam) {
    if (progressWindow) progressWindow->Post(event, lparam);
}

void JobProgress::BlockStep(int64_t bytes, int32_t elapsed) {
    bytesDone.fetch_add(bytes, std::memory_order_relaxed);
    chunksDone.fetch_add(1, std::memory_order_relaxed);
    elapsedMs.store(elapsed, std::memory_order_relaxed);
    Post(JOB_STEP);
}

bool JobProgress::BlockSteps(int64_t bytes, const FileClock& clock) {
    // For 40,000 bytes this posts steps of 16,384, 16,384 and 7,232 bytes, checking for a cancel
    // after each one.
    for (int64_t off = 0; off < bytes; off += kJobBlockSize) {
        BlockStep(std::min(bytes - off, kJobBlockSize), clock.Elapsed());
        if (cancelled()) return false;
    }
    return true;
}

void JobProgress::FileStep(const std::string& item) {
    {
        std::lock_guard<std::mutex> lock(report_mutex_);
        finished_.push_back(item);
    }
    filesDone.fetch_add(1, std::memory_order_release);
    Post(JOB_STEP);
}

void JobProgress::Fail(std::string item, platform::Status status) {
    std::lock_guard<std::mutex> lock(report_mutex_);
    failures_.push_back({std::move(item), std::move(status)});
}

std::vector<std::string> JobProgress::finished() const {
    std::lock_guard<std::mutex> lock(report_mutex_);
    return finished_;
}

std::vector<JobFailure> JobProgress::failures() const {
    std::lock_guard<std::mutex> lock(report_mutex_);
    return failures_;
}

std::string JobProgress::FinishedItem(size_t index) const {
    std::lock_guard<std::mutex> lock(report_mutex_);
    // An index past the end yields an empty string.
    return index < finished_.size() ? finished_[index] : std::string();
}

}  // namespace vault

namespace vault {

FileClock::FileClock(const JobProgress& progress)
    : base_(progress.elapsedMs.load(std::memory_order_relaxed)), start_(platform::TickMs()) {}

int32_t FileClock::Elapsed() const {
    // With a base of 5,000 and 1,200 ms since start, this gives 6,200.
    return base_ + static_cast<int32_t>(platform::TickMs() - start_);
}

}  // namespace vault
