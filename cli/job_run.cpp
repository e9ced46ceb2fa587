#include "cli/job_run.h"

#include "cli/session.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"

namespace cli {

bool DrawProgress() { return platform::StderrIsTerminal(); }

bool RunJobToEnd(vault::JobProgress& progress, vault::JobThread& slot,
                 const std::function<void()>& start) {
    platform::CancelOnInterrupt(&progress.cancelRequested);
    start();
    slot.Join();
    platform::CancelOnInterrupt(nullptr);
    bool cancelled = progress.cancelled();
    if (cancelled) Complain("cancelled");
    std::vector<vault::JobFailure> failures = progress.failures();
    for (const vault::JobFailure& f : failures) Complain(f.item + ": " + f.status.ToString());
    return !cancelled && failures.empty();
}

}  // namespace cli
