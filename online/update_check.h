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
    kDownloadTooLarge,  // more than kMaxUpdaterSize bytes: transfer stopped, discarded
    kDownloadRejected,  // wrong CRC-32 or no valid maker's signature: discarded
    kRollbackRefused,   // a valid updater, but older than the installed one: discarded
    kWriteFailed,       // the download could not be written beside the updater
    kSwapFailed,        // the updater could not be moved aside or replaced: old one kept
    kUpdaterReplaced,   // the verified download replaced the updater, which was started
};

// The update check: asks the service for the newest version (flags 7) and,
// when it is newer, keeps the updater current and starts it. A download is
// streamed into "<updater>_willdel" (private, at most kMaxUpdaterSize bytes)
// while it is checked; it is made executable and swapped in through
// "<updater>_backup" only when its CRC-32 matches (if listed), its maker's
// signature verifies and its signed version is not older than the installed
// updater's (0 when that one carries no valid signature). Both side files
// are gone afterwards, except a "_backup" that could not be put back (the
// old updater's only copy). Runs on the calling thread.
UpdateOutcome RunUpdateCheck(const OnlineContext& context);

// Starts the updater detached with the one argument `settings_name`; the
// result is not looked at.
void StartUpdater(const OnlineContext& context);

// The online-services thread's routine: the start report (type 6, detail 0),
// then the update check.
void OnlineServicesThread(OnlineContext context);

}  // namespace online
