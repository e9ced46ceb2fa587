#pragma once

#include "online/online_context.h"

namespace online {

// How an update check ended. Nothing of this reaches the user; it lets the
// caller (and the tests) see which path was taken.
enum class UpdateOutcome {
    kNoAnswer,          // the version query failed or its answer did not check out
    kBadAnswer,         // a FAILED answer, not JSON, or "status" is not "SUCCESS"
    kUpToDate,          // "version" is not greater than ours
    kUpdaterStarted,    // newer version, no updater listed: the installed one was started
    kUpdaterCurrent,    // the listed updater's CRC equals the installed one's: nothing done
    kDownloadFailed,    // the listed updater could not be downloaded
    kDownloadRejected,  // wrong CRC-32 or no valid maker's signature: discarded
    kWriteFailed,       // the download could not be written beside the updater
    kSwapFailed,        // the updater could not be moved aside or replaced: old one kept
    kUpdaterReplaced,   // the verified download replaced the updater, which was started
};

// The update check: asks the service for the newest version (flags 7) and,
// when it is newer, keeps the updater current and starts it. A downloaded
// updater is written only when its CRC-32 matches (if listed) and its
// maker's signature verifies, first beside the updater ("<updater>_willdel",
// made executable after the write), then swapped in through
// "<updater>_backup"; both side files are gone afterwards, except a
// "_backup" that could not be put back (the old updater's only copy). Runs on
// the calling thread.
UpdateOutcome RunUpdateCheck(const OnlineContext& context);

// Starts the updater detached with the one argument `settings_name`; the
// result is not looked at.
void StartUpdater(const OnlineContext& context);

// The online-services thread's routine: the start report (type 6, detail 0),
// then the update check.
void OnlineServicesThread(OnlineContext context);

}  // namespace online
