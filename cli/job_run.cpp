#include "cli/job_run.h"

#include <chrono>
#include <thread>

#include "cli/i18n.h"
#include "cli/session.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"

namespace cli {

bool DrawProgress() { return platform::StderrIsTerminal(); }

bool RunJobToEnd(vault::JobProgress& progress, vault::JobThread& slot,
                 const std::function<void()>& start) {
    // Ctrl-C is noted here and passed on to the job for as long as it runs:
    // a job clears its cancel flag when it begins, so a Ctrl-C pressed while
    // it starts (or at a starter's question) is not lost.
    static std::atomic<int32_t> interrupted{0};
    interrupted = 0;
    platform::CancelOnInterrupt(&interrupted);
    start();
    const bool started = slot.occupied();
    // A short beat: the command ends within 2 ms of its job, and a Ctrl-C
    // reaches the job as soon; the waiting itself costs next to nothing.
    while (slot.running()) {
        if (interrupted.load() && !progress.cancelled()) progress.RequestCancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    slot.Join();
    platform::CancelOnInterrupt(nullptr);
    // A job that ran reports its own cancel; without one, a Ctrl-C at the
    // starter's question is the cancel.
    bool cancelled = started ? progress.cancelled() : interrupted.load() != 0;
    if (cancelled) Complain(_("cancelled"));
    std::vector<vault::JobFailure> failures = progress.failures();
    for (const vault::JobFailure& f : failures) Complain(f.item + ": " + Reason(f.status));
    return failures.empty();
}

}  // namespace cli
