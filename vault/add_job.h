#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "vault/file_index.h"
#include "vault/file_layout.h"
#include "vault/job_progress.h"
#include "vault/job_thread.h"
#include "vault/prompt.h"
#include "vault/vault.h"

namespace vault {

// The stored name a new file gets in `groupId`: `name` (stored bytes with
// their NUL) unchanged, or with "(1)" appended until no stored file of that
// group has it (names compared without regard to ASCII case; free records and
// other groups do not count). A name longer than 250 bytes is taken as it is.
// `index` indexes the vault's file list.
std::string UniqueStoredName(const FileIndex& index, int32_t groupId, std::string name);

// Stores the file at `sourcePath` in group `groupId`: chooses its place,
// encrypts its contents into the content area block by block (block steps on
// `progress`), records it and saves the file section, then takes the file
// step. Job thread; REQUIRES: the vault is open and marked as running a job.
//
// The file is stored exactly as long as it was when it was opened; a read
// error, or a file that shrinks while it is read, fails it. A source that is
// not a regular file, or that is the vault file itself, is refused. On any
// failure or a cancel nothing is recorded (bytes already written stay
// unreferenced) and the reason is returned (Cancelled for a cancel). On
// success *storedName (optional) receives the name it was stored under, in
// UTF-8.
//
// With `unsaved` given, the file joins a batch: its record is postponed
// (Vault::RecordNewFile with may_postpone), its stored name is appended to
// *unsaved and no file step is taken; the caller saves the batch with
// Vault::FlushFileSection and then takes the file steps. While *unsaved is
// empty (the batch's first file) the vault's identity on disk is checked
// before any contents are written.
platform::Status AddFile(Vault& vault, int32_t groupId, const std::string& sourcePath,
                         JobProgress& progress, std::string* storedName = nullptr,
                         std::vector<std::string>* unsaved = nullptr);

// An add job saves the records of its files in batches: after this many
// files, this many stored bytes or this much time since the batch's first
// file, whichever comes first, and at the end. A crash before a batch's save
// costs that batch (its sources remain; its contents are given back at the
// next open).
inline constexpr size_t kFilesPerBatch = 256;
inline constexpr int64_t kBatchBytes = 16 * 1024 * 1024;
inline constexpr uint64_t kBatchMs = 50;

// With "delete sources", the vault is synced and the sources of the files
// stored since are deleted once this many files or bytes have been stored
// (and at the end of the job). A crash before that keeps those sources.
inline constexpr size_t kSourcesPerSync = 256;
inline constexpr int64_t kSourceBytesPerSync = 64 * 1024 * 1024;

// The add thread: JOB_BEGIN, totals, JOB_TOTALS, AddFile for each path until
// one fails or the job is cancelled, JOB_END with 0. Files are recorded in
// batches (kFilesPerBatch); each file's file step comes once its batch is
// saved, so the block steps of a batch's files come before their file
// steps. A batch whose save fails is reported failed file by file and stops
// the job. With deleteSources a source is deleted only once its record and
// contents are durably on disk (synced in batches, see kSourcesPerSync); a
// failed sync keeps the sources and stops the job. Failures are recorded in
// `progress`. Clears the vault's job mark before JOB_END.
//
// `sizes` (optional, one per path): the sources' sizes as the caller has
// just looked at them, -1 for one that is not a regular file; the totals
// are then taken from them instead of a look at each source.
void RunAddJob(Vault& vault, JobProgress& progress, const std::vector<std::string>& paths,
               const std::vector<int64_t>& sizes = {});

// Starts an add job on the calling (user-interface) thread: clears
// `progress`, sets its sink and group, stops an earlier add thread still in
// `slot`, asks whether the sources should be deleted, shows the sink and
// starts RunAddJob on `slot`. The question comes first; when it is cancelled
// nothing changes, no job starts and the answer is false. `sizes` as for
// RunAddJob.
bool StartAddFilesJob(Vault& vault, JobProgress& progress, JobSink* sink, Prompt& prompt,
                      JobThread& slot, int32_t groupId, std::vector<std::string> paths,
                      std::vector<int64_t> sizes = {});

}  // namespace vault
