#pragma once

// JobRunner: the program's one job thread. The program runs one file job
// or password change at a time; every window starts, cancels and waits for
// it here, so no window stops a thread that another one owns.
//
// UI thread only (the job itself runs on the thread and talks to the UI
// through the job record and its sink).

#include "vault/job_progress.h"
#include "vault/job_thread.h"

namespace ui {

class JobRunner {
  public:
    explicit JobRunner(vault::JobProgress& progress) : progress_(progress) {}
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // The thread slot to hand a job starter (vault::Start*Job). A job that
    // has ended but was not waited for is waited for first, so the slot is
    // free; callers refuse to start while Busy().
    vault::JobThread& ForNewJob() {
        if (thread_.occupied() && !thread_.running()) thread_.Join();
        return thread_;
    }
    // Whether a job's thread is held (running, or ended and not waited for).
    bool Busy() const { return thread_.occupied(); }
    // Sets the cancel flag and waits until the job has ended; nothing when none runs.
    void Cancel() { thread_.Stop(progress_); }
    // Waits for the job to end without cancelling it.
    void Wait() { thread_.Join(); }

  private:
    vault::JobProgress& progress_;
    vault::JobThread thread_;
};

}  // namespace ui
