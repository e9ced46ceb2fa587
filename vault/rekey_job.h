#pragma once

#include <string>

#include "platform/status.h"
#include "vault/file_layout.h"
#include "vault/job_progress.h"
#include "vault/job_thread.h"
#include "vault/prompt.h"
#include "vault/vault.h"

namespace vault {

// Vaults whose content area ends above this ask before a password change.
inline constexpr int64_t kLongRekeyBytes = 524288000;

// What StartRekeyJob did.
enum class RekeyStart {
    kStarted,   // the re-key thread runs; its JOB_END carries the result
    kSaved,     // the password is unchanged: the unlock-file fields were saved, done
    kDeclined,  // the user answered Cancel to the question for large vaults
    kNoRoom,    // the room check failed; the message was shown
    kRefused,   // bad password or unlock file, or the save failed; see *why
};

// Changes the vault's password to `newPassword` (UTF-8, 6 to 30 stored
// bytes) and, when `unlockFilePath` is not empty, sets a new unlock file.
// User-interface thread; REQUIRES: the vault is open and no job runs.
//
//  - The password is unchanged: only the unlock-file fields are stored (the
//    index is saved) and "修改密码成功!" is shown.
//  - A new password without a new unlock file clears the unlock-file fields,
//    since the old unlock file would recover the old password only.
//  - Contents above 524,288,000 bytes: asks "修改密码需要较长时间，确定修改吗?".
//  - Room check: "%s_newtmp" is created with the full size of the vault
//    reserved on disk; when that fails "修改密码需要和保险箱相同大小的临时磁盘空间\r\n
//    磁盘空间不足。" is shown and nothing has changed.
//  - Otherwise the re-key thread starts on `slot`.
// Nothing in the vault changes before the job succeeds.
RekeyStart StartRekeyJob(Vault& vault, JobProgress& progress, JobSink* sink, Prompt& prompt,
                         JobThread& slot, const std::string& newPassword,
                         const std::string& unlockFilePath, platform::Status* why);

// JOB_END's result for a compaction.
inline constexpr int64_t kCompactResultFailed = 0;  // a failure or a cancel: nothing changed
inline constexpr int64_t kCompactResultDone = 1;
// Moved in place, but the file could not be cut: every file is in its new
// place and the next open gives the space back.
inline constexpr int64_t kCompactResultNotCut = 2;

// What StartCompactJob did.
enum class CompactStart {
    kStarted,        // the rewrite runs; its JOB_END carries the result
    kNothingToGain,  // Reclaimable() is 0: nothing was done
    kNoRoom,         // the room check failed; the message was shown
    kRefused,        // the vault cannot be rewritten; see *why
};

// Compacts the vault. When the stored files at the tail fit exactly into
// the free space below the compacted length (PlanCompactInPlace), they are
// moved there inside the vault (RunCompactInPlaceJob). Otherwise the re-key
// job with the vault's own key and header
// rewrites it beside the old one with the stored files back to back (their
// bytes copied as they are) and swaps it in, so a crash, a failure or a
// cancel leaves the vault as it was. Room check as for a password change,
// for the compacted length; kCompactNoRoom is shown when it fails. Reports
// JOB_COMPACT to the sink. User-interface thread; REQUIRES: the vault is
// open and no job runs.
CompactStart StartCompactJob(Vault& vault, JobProgress& progress, JobSink* sink, Prompt& prompt,
                             JobThread& slot, platform::Status* why);

// The re-key thread. Writes the complete new vault into "%s_newtmp" (contents
// re-encrypted back to back from offset 0, free space squeezed out, entries'
// user names and passwords re-encrypted, the header with `newHeader`'s
// verifier and unlock fields), makes it durable, then swaps it in: the vault
// is renamed to "%s_willdel", the new file to the vault's name, the folder is
// synced and the set-aside file deleted. Only then does the Vault in memory
// take the new key and lists. On a failure or a cancel the old vault stays
// (renamed back if needed), "%s_newtmp" is deleted and memory is unchanged.
// JOB_BEGIN, block and file steps, JOB_END with 1 on success, 0 on failure.
void RunRekeyJob(Vault& vault, JobProgress& progress, const VaultHeader& newHeader);

}  // namespace vault
