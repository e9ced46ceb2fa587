// Space given back: what a compaction would gain, and the cut of contents
// past the recorded end of the content area.
#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "vault/checksum.h"
#include "vault/vault.h"

namespace vault {

using platform::Status;

int64_t Vault::CompactedLength() const {
    int64_t stored = 0;
    bool any = false;
    for (const FileEntry& f : files_) {
        if (f.status != kFileStored) continue;
        any = true;
        stored += std::max<int64_t>(f.storedSize, 0);
    }
    if (!any) return static_cast<int64_t>(kHeaderSize) + header_.groupBytes + header_.entryBytes;
    return kContentAreaOffset + stored;
}

int64_t Vault::Reclaimable() const {
    int64_t length = 0;
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        if (!file_ || !file_->Size(&length).ok()) return 0;
    }
    // Stale bytes after a main index that shrank, before the file section's
    // place, are index slack, not space of files: every save leaves them.
    if (length <= kFileSectionOffset) return 0;
    return std::max<int64_t>(0, length - CompactedLength());
}

Status Vault::TrimContentTail() {
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!file_ || !file_writable_ || !library_damage_.ok()) return Status::Ok();
    int64_t length = 0;
    Status s = file_->Size(&length);
    if (!s.ok()) return s;
    int64_t end = static_cast<int64_t>(kHeaderSize) + header_.groupBytes + header_.entryBytes;
    if (!files_.empty()) {
        // The section header on disk may record a later end than memory (a
        // save that failed after its header was written): whichever is
        // larger is kept.
        uint8_t bytes[kSectionHeaderSize];
        size_t got = 0;
        s = file_->ReadAt(kFileSectionOffset, bytes, sizeof bytes, &got);
        if (!s.ok()) return s;
        if (got < sizeof bytes) return Status::Ok();
        ScrambleBytes(bytes, sizeof bytes);
        const FileSectionHeader on_disk = DecodeSectionHeader(bytes);
        end = kContentAreaOffset + std::max(section_.contentEndOffset, on_disk.contentEndOffset);
    }
    if (length <= end) return Status::Ok();
    if (!(s = pages_->Settle(file_.get())).ok()) return s;
    // Never cut a file another program put under the vault's name.
    if (!(s = CheckUnchanged()).ok()) return s;
    NoteIdentityAtExit note_identity{this};
    if (!(s = file_->Sync()).ok()) return s;
    return file_->Truncate(end);
}

Status Vault::RecordCompactedPlaces(const std::vector<std::pair<const FileEntry*, int64_t>>& moves,
                                   int64_t contentEnd) {
    // One pass over the list: a look-up per move would cost moves x files.
    std::unordered_map<const FileEntry*, int64_t> new_place;
    new_place.reserve(moves.size());
    for (const auto& [record, to] : moves) new_place.emplace(record, to);
    std::vector<std::pair<FileEntry*, int64_t>> moved;  // record, its offset before
    moved.reserve(moves.size());
    for (FileEntry& f : files_)
        if (f.status == kFileStored && new_place.count(&f)) moved.emplace_back(&f, f.contentOffset);
    if (moved.size() != new_place.size()) return Status::InvalidArgument("no such file");
    const FileSectionHeader section_before = section_;
    // Free records leave the list; each is put back, on failure, before the
    // node that followed it (in reverse order, so a following node that
    // left too is back first).
    FileList dropped;
    std::vector<FileList::iterator> followers;
    for (auto it = files_.begin(); it != files_.end();) {
        auto next = std::next(it);
        if (it->status != kFileStored) {
            followers.push_back(next);
            dropped.splice(dropped.end(), files_, it);
        }
        it = next;
    }
    file_index_valid_ = false;
    for (auto& [record, from] : moved) record->contentOffset = new_place.at(record);
    section_.contentEndOffset = contentEnd;
    Status s = WriteRegions(false, true);
    if (!s.ok()) {
        for (auto& [record, from] : moved) record->contentOffset = from;
        for (size_t i = followers.size(); i-- > 0;)
            files_.splice(followers[i], dropped, std::prev(dropped.end()));
        section_ = section_before;
    }
    return s;
}

}  // namespace vault
