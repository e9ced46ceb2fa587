#include "vault/compact_in_place.h"

#include <algorithm>
#include <string>

#include "vault/reason.h"
#include "vault/rekey_job.h"
#include "vault/stored_text.h"

namespace vault {

using platform::Status;

bool PlanCompactInPlace(const FileList& files, int64_t contentEnd, std::vector<InPlaceMove>* moves) {
    moves->clear();
    std::vector<const FileEntry*> stored;
    for (const FileEntry& f : files) {
        if (f.status != kFileStored) continue;
        if (f.size < 0 || f.size > f.storedSize || f.storedSize != StoredSizeOf(f.size) ||
            f.contentOffset < 0)
            return false;  // the full rewrite reports it
        stored.push_back(&f);
    }
    if (stored.empty()) return false;
    std::stable_sort(stored.begin(), stored.end(), [](const FileEntry* a, const FileEntry* b) {
        return a->contentOffset < b->contentOffset;
    });

    // The free stretches of [0, contentEnd), lowest first.
    struct Stretch {
        int64_t begin, end;
    };
    std::vector<Stretch> gaps;
    std::vector<const FileEntry*> tail;  // files at or above contentEnd
    int64_t last_end = 0;  // end of the file before, to find overlaps
    int64_t covered = 0;   // end of the last file below contentEnd
    for (const FileEntry* f : stored) {
        if (f->storedSize == 0) {
            if (f->contentOffset > contentEnd) moves->push_back({f, contentEnd});
            continue;
        }
        const int64_t end = f->contentOffset + f->storedSize;
        if (f->contentOffset < last_end) return false;  // records that overlap
        last_end = end;
        if (f->contentOffset >= contentEnd) {
            tail.push_back(f);
            continue;
        }
        if (end > contentEnd) return false;  // its own room would stay a hole
        if (f->contentOffset > covered) gaps.push_back({covered, f->contentOffset});
        covered = end;
    }
    if (covered < contentEnd) gaps.push_back({covered, contentEnd});

    for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
        const FileEntry* f = *it;
        auto gap = std::find_if(gaps.begin(), gaps.end(), [f](const Stretch& g) {
            return g.end - g.begin >= f->storedSize;
        });
        if (gap == gaps.end()) return false;
        moves->push_back({f, gap->begin});
        gap->begin += f->storedSize;
    }
    // Every byte below contentEnd taken: the stored bytes add up to it, so
    // this holds whenever every file found a place; checked all the same.
    return std::all_of(gaps.begin(), gaps.end(), [](const Stretch& g) { return g.begin == g.end; });
}

namespace {

std::string ShownName(const FileEntry& f) {
    std::string name;
    if (!DecodeText(f.name, &name).ok()) name.assign(1, '?');
    return name;
}

// Copies one file's stored bytes to their planned place in pieces of
// kTransferSize: inside the kernel while the file system allows it
// (*kernel_copy; cleared for good the first time it does not), through
// `buffer` otherwise. False from progress means a cancel.
Status MoveStoredBytes(Vault& vault, JobProgress& progress, const FileClock& clock,
                       const InPlaceMove& move, bool* kernel_copy, std::vector<uint8_t>* buffer) {
    const int64_t from = move.file->contentOffset;
    const int64_t total = move.file->storedSize;
    for (int64_t done = 0; done < total;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(kTransferSize, total - done));
        size_t got = 0;
        if (*kernel_copy) {
            Status s = vault.CopyContentWithin(from + done, want, move.to + done, &got, kernel_copy);
            if (!s.ok()) return s;
        }
        if (!*kernel_copy) {
            if (buffer->empty()) buffer->resize(static_cast<size_t>(kTransferSize));
            const size_t rest = want - got;
            size_t read = 0;
            Status s = vault.ReadContent(from + done + static_cast<int64_t>(got), buffer->data(), rest, &read);
            if (!s.ok()) return s;
            if (read < rest) return Status::Corruption("the vault ends inside a stored file");
            s = vault.WriteContent(move.to + done + static_cast<int64_t>(got), buffer->data(), rest);
            if (!s.ok()) return s;
            got = want;
        }
        if (got < want) return Status::Corruption("the vault ends inside a stored file");
        done += static_cast<int64_t>(got);
        if (!progress.BlockSteps(static_cast<int64_t>(got), clock)) return Status::Cancelled("cancelled");
    }
    return Status::Ok();
}

// `*recorded` tells whether the records point at the new places: a failure
// after that leaves only the cut, which the next open makes.
Status CompactInPlace(Vault& vault, JobProgress& progress, const std::vector<InPlaceMove>& moves,
                      bool* recorded) {
    const int64_t content_end = vault.CompactedLength() - kContentAreaOffset;
    const FileClock clock(progress);
    bool kernel_copy = true;
    std::vector<uint8_t> buffer;
    Status s = vault.CheckFileUnchanged();
    if (!s.ok()) return s;
    bool copied = false;
    for (const InPlaceMove& move : moves) {
        if (move.file->storedSize > 0) {
            s = MoveStoredBytes(vault, progress, clock, move, &kernel_copy, &buffer);
            if (!s.ok()) return s;
            copied = true;
        }
        progress.FileStep(ShownName(*move.file));
    }
    // The copies are on the disk before any record points at them.
    if (copied && !(s = vault.SyncContent()).ok()) return s;
    if (progress.cancelled()) return Status::Cancelled("cancelled");
    std::vector<std::pair<const FileEntry*, int64_t>> places;
    places.reserve(moves.size());
    for (const InPlaceMove& move : moves) places.emplace_back(move.file, move.to);
    if (!(s = vault.CheckFileUnchanged()).ok()) return s;
    if (!(s = vault.RecordCompactedPlaces(places, content_end)).ok()) return s;
    // Past the save the records are the new ones; a kill before the cut is
    // finished by the next open's trim.
    *recorded = true;
    if (!(s = vault.TrimContentTail()).ok()) return s;
    return vault.SyncContent();
}

}  // namespace

void RunCompactInPlaceJob(Vault& vault, JobProgress& progress, const std::vector<InPlaceMove>& moves) {
    progress.cancelRequested.store(0);
    progress.Post(JOB_BEGIN);
    for (const InPlaceMove& move : moves) {
        progress.totalBytes.fetch_add(move.file->storedSize);
        progress.totalChunks.fetch_add(BlockCount(move.file->size));
        progress.totalFiles.fetch_add(1);
    }
    bool recorded = false;
    Status s = CompactInPlace(vault, progress, moves, &recorded);
    if (!s.ok() && !s.IsCancelled())
        progress.Fail(vault.path(),
                      recorded ? WithPrefix("the files were moved; the file is cut the next time "
                                            "the vault opens: ",
                                            s)
                               : s);
    vault.SetJobRunning(false);
    progress.Post(JOB_END, s.ok()      ? kCompactResultDone
                           : recorded ? kCompactResultNotCut
                                      : kCompactResultFailed);
}

}  // namespace vault
