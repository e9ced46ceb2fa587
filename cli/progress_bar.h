#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "vault/job_progress.h"

namespace cli {

// The command line's view of a running job. A JobSink: on every step it
// redraws (at most ten times a second) one line on stderr with the
// percentage, a bar, files done of total, bytes and speed, computed as the
// progress window computes them; only when stderr is a terminal. Each
// finished item is announced on stdout as it finishes ("<verb> <item>"):
// at once on a terminal, otherwise flushed at the next step at least 20 ms
// after the last flush (a step comes with every block and every file) and at
// the end, so a script knows what is done even when the job is stopped with
// Ctrl-C, without a write call for each of many small files.
class ProgressBar : public vault::JobSink {
  public:
    // `verb` starts each line on stdout ("stored", "exported", "re-encrypted").
    ProgressBar(const vault::JobProgress& progress, std::string verb, bool draw);

    void Show(vault::JobKind kind) override;
    void Post(vault::JobEvent event, int64_t lparam) override;

    // JOB_END's lparam (the re-key result); -1 before the end.
    int64_t end_result() const { return end_result_.load(); }

    // The bar line for the record as it stands (without the leading '\r').
    static std::string Line(const vault::JobProgress& progress, int columns);

  private:
    void Announce();
    void Draw(bool force);
    void ClearLine();
    void FlushAnnounced(bool force);

    static constexpr uint64_t kFlushMs = 20;

    const vault::JobProgress& progress_;
    std::string verb_;
    bool draw_;
    size_t announced_ = 0;
    uint64_t last_draw_ = 0;
    bool drawn_ = false;
    const bool stdout_is_terminal_;
    bool unflushed_ = false;
    uint64_t last_flush_ = 0;
    std::atomic<int64_t> end_result_{-1};
    std::mutex mutex_;
};

}  // namespace cli
