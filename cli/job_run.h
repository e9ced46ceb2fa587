#pragma once

#include <functional>
#include <string>

#include "cli/progress_bar.h"
#include "vault/job_progress.h"
#include "vault/job_thread.h"

namespace cli {

// Runs a job to its end on the command line: `start` starts it (a starter
// that puts the thread into `slot`, or decides not to); from then until the
// job ends, Ctrl-C sets the job's cancel flag, so the job stops by its own
// cancel path. Afterwards every
// failure the job recorded is printed on stderr, and "cancelled" after a
// cancel. True when the job recorded no failure (callers tell from the
// counters whether everything was done).
bool RunJobToEnd(vault::JobProgress& progress, vault::JobThread& slot,
                 const std::function<void()>& start);

// Whether stderr shows a progress bar (it is a terminal).
bool DrawProgress();

}  // namespace cli
