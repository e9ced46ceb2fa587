#pragma once

#include <string>
#include <vector>

#include "platform/status.h"
#include "vault/file_layout.h"
#include "vault/job_progress.h"
#include "vault/job_thread.h"
#include "vault/vault.h"

namespace vault {

// Checks that a stored name (UTF-8) can be used as a file name inside the
// destination folder: not empty, not "." or "..", no '/'. InvalidArgument
// naming the entry otherwise.
platform::Status CheckExportName(const std::string& name);

// Writes the plain contents of `entry` to `destPath` (0600), block by block
// with block steps on `progress`, sets its access and modification times to
// the entry's `modified` time and takes the file step. Job thread. Checks
// first that the vault's path still names the file held open. Not synced:
// RunExportJob makes a job's copies durable together.
//
// The copy is made without a name in the destination folder and given its
// name only once it is complete, so nothing of a copy cut short by a kill
// is left; where the folder's file system cannot do that, it is written
// beside the destination under a hidden name and renamed. A file of the
// destination's name is replaced only by a complete copy. On a read error
// inside the vault, a write error or a cancel the partial copy is deleted,
// an existing file of that name stays as it was, the file is not counted
// and the reason is returned (Cancelled for a cancel).
//
// With `keepExisting` nothing is ever replaced: the complete copy takes the
// first free name of destPath, "name (1).ext", "name (2).ext", …, claimed
// exclusively, so a file that appears meanwhile is kept too.
platform::Status ExportFile(Vault& vault, const std::string& destPath, const FileEntry& entry,
                            JobProgress& progress, bool keepExisting = false);

// The n-th other name of a file name: "notes (n).txt", ".bashrc (n)", "README (n)".
std::string NumberedName(const std::string& name, int n);

// The export thread: JOB_BEGIN, totals, JOB_TOTALS, ExportFile of each of
// progress.exportEntries into progress.exportFolder (keeping existing files
// for the entries progress.exportKeep marks) until cancelled (a failed
// entry is recorded and the job goes on with the next), JOB_END with 0.
// First, partial copies a killed export left in that folder are deleted:
// hidden ".….part" files of this user with the bits 0600 that no export is
// writing (an export keeps its partial copy locked).
// Which file the vault's path names is checked before the first file, then
// at most every 50 ms and at the end; a replaced vault stops the job with
// that failure. Before JOB_END the copies written and their folder entries
// are made durable with one sync of the destination's file system (not
// for a preview); when that sync fails, the failure says how many files
// may not be on the disk and filesDone goes back to 0: no file is known to
// be exported.
// Clears the vault's job mark before JOB_END.
void RunExportJob(Vault& vault, JobProgress& progress);

// Starts an export job on the calling (user-interface) thread: stops an
// earlier export thread still in `slot`, clears `progress`, sets its
// parameters, shows the sink and starts RunExportJob on `slot`.
// `entries` are copies, so the job does not depend on later changes of the list.
// `keep` marks the entries that must not replace a file of their name (see
// JobProgress::exportKeep); empty: all of them replace.
void StartExportJob(Vault& vault, JobProgress& progress, JobSink* sink, JobThread& slot,
                    const std::string& folder, std::vector<FileEntry> entries, bool preview,
                    std::vector<uint8_t> keep = {});

// Starts a preview of one entry: an export into a new private folder (0700)
// under the temporary folder whose name begins with `prefix`. Fails,
// starting nothing, when the folder cannot be made.
platform::Status StartPreviewJob(Vault& vault, JobProgress& progress, JobSink* sink,
                                 JobThread& slot, const FileEntry& entry,
                                 const std::string& prefix = "corvex-preview-");

// The file a finished preview wrote (empty when none was written).
std::string PreviewPath(const JobProgress& progress);
// Deletes a preview's file and its private folder.
void RemovePreview(platform::FileSystem* fs, const JobProgress& progress);

}  // namespace vault
