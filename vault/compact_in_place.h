#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vault/file_layout.h"
#include "vault/job_progress.h"
#include "vault/vault.h"

namespace vault {

// A stored file that a compaction in place moves to content offset `to`.
struct InPlaceMove {
    const FileEntry* file;
    int64_t to;
};

// Plans a compaction in place, writing nothing: the stored files are taken
// from the tail of the content area (highest offset first) and each is put
// into the lowest free stretch below `contentEnd` (the compacted content
// length, CompactedLength() less the content area's offset) that holds its
// stored size. True with *moves when the stored files then lie back to back
// in [0, contentEnd) with none at or above it; *moves may be empty (only
// free records or unreferenced bytes to drop). Empty stored files past
// `contentEnd` move to `contentEnd` (nothing to copy). False when that
// cannot be reached exactly (a file fits in no stretch, one straddles
// `contentEnd`, records that do not agree, no stored file at all): the
// compaction then rewrites the whole vault instead.
bool PlanCompactInPlace(const FileList& files, int64_t contentEnd, std::vector<InPlaceMove>* moves);

// The in-place compaction thread. Copies each planned file's stored bytes
// (they do not depend on their place) into the free space planned for it,
// in pieces with progress and a file step per moved file, cancel between
// pieces; syncs the data; checks the vault is still the file it read;
// records the new places and drops free records with one crash-safe save
// of the file section; cuts the file at the compacted length and syncs.
// A failure or a cancel before the save leaves every record as it was (the
// copies lie in free space nothing refers to). A kill after the save and
// before the cut is finished by the next open's trim. A failure of the cut
// fails the job; the records already point at the new places and the next
// open gives the space back. JOB_BEGIN, steps, JOB_END with a
// kCompactResult value.
void RunCompactInPlaceJob(Vault& vault, JobProgress& progress, const std::vector<InPlaceMove>& moves);

}  // namespace vault
