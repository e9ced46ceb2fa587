#pragma once

#include <cstdint>

namespace vault {

// Events a job reports, in the order of its life. The value is the event code
// the progress window receives as wParam of WM_JOB_PROGRESS.
enum JobEvent : int32_t {
    JOB_BEGIN = 1,   // first thing a job does, before it computes its totals
    JOB_TOTALS = 2,  // add and export: the totals are computed
    JOB_STEP = 3,    // a block was written, or a file was finished
    JOB_END = 4,     // last thing a job does; for a re-key or compaction, lparam is 1 on success, 0 on failure
};

// The kinds of job. A kind is never carried by an event: the receiver is told
// the kind when the job starts (JobSink::Show).
enum JobKind : int32_t {
    JOB_ADD = 1,
    JOB_EXPORT = 2,  // also a preview
    JOB_REKEY = 3,
    JOB_COMPACT = 4,  // ours: the re-key job with the vault's own key; events as JOB_REKEY
};

// Where a job posts its events. The progress window adapts it to posted
// WM_JOB_PROGRESS messages, the command line to a progress bar.
//
// Post is called on the job's thread. It must return promptly and must never
// wait for the thread that stops jobs (that thread may be blocked joining the
// job). An event carries no counters: the receiver reads them from the
// JobProgress record when it handles the event.
class JobSink {
  public:
    virtual ~JobSink() = default;

    // Called by a starter on the starting thread, after the job's parameters
    // are set and before its thread is created.
    virtual void Show(JobKind kind) { (void)kind; }

    virtual void Post(JobEvent event, int64_t lparam) = 0;
};

}  // namespace vault
