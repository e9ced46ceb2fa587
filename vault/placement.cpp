#include "vault/placement.h"

#include <algorithm>
#include <vector>

namespace vault {

using platform::Status;

Placement ChoosePlace(FileList& files, const FileSectionHeader& section, int64_t size) {
    Placement place;
    place.contentOffset = section.contentEndOffset;
    const int64_t needed = StoredSizeOf(size);
    for (FileEntry& f : files) {
        if (f.status != kFileFree || f.size < size) continue;
        // The fit test reads the size figure; a damaged record whose figure
        // claims more than the room it really has must not let the new
        // contents run into the next file.
        if (needed > f.storedSize) continue;
        if (!place.free_record || f.size - size < place.free_record->size - size) {
            place.free_record = &f;
        }
    }
    if (place.free_record) place.contentOffset = place.free_record->contentOffset;
    return place;
}

Status PlaceRecord(FileList* files, FileSectionHeader* section, const Placement& placement,
                   FileEntry record, FileEntry** added) {
    const int64_t bytes = FileRecordBytes(*files);
    const int64_t record_bytes = static_cast<int64_t>(record.RecordBytes());
    // Full as the format counts it, or too full to hold this record.
    const bool full =
        bytes >= kSectionFullBytes ||
        static_cast<int64_t>(kSectionHeaderSize) + bytes + record_bytes > kFileSectionRoom;
    const bool any_free = std::any_of(files->begin(), files->end(),
                                      [](const FileEntry& f) { return f.status == kFileFree; });
    if (full && !any_free) return Status::NoSpace("the vault's file list is full");

    record.contentOffset = placement.contentOffset;
    // Account for the space the contents took.
    FileEntry* used = placement.free_record;
    const FileEntry used_before = used ? *used : FileEntry();
    const int64_t end_before = section->contentEndOffset;
    if (used) {
        used->size -= record.storedSize;
        used->storedSize -= record.storedSize;
        used->contentOffset += record.storedSize;
    } else {
        section->contentEndOffset += record.storedSize;
    }

    if (!full) {
        files->push_back(std::move(record));
        *added = &files->back();
        return Status::Ok();
    }
    // Full: the record takes the place of the free record with the smallest
    // size, whose space is then no longer tracked.
    FileEntry* smallest = nullptr;
    for (FileEntry& f : *files) {
        if (f.status == kFileFree && (!smallest || f.size < smallest->size)) smallest = &f;
    }
    if (static_cast<int64_t>(kSectionHeaderSize) + bytes -
            static_cast<int64_t>(smallest->RecordBytes()) + record_bytes >
        kFileSectionRoom) {
        if (used) *used = used_before;
        section->contentEndOffset = end_before;
        return Status::NoSpace("the vault's file list is full");
    }
    *smallest = std::move(record);
    *added = smallest;
    return Status::Ok();
}

void ReleaseRecord(FileList* files, FileSectionHeader* section, FileEntry* record,
                   FileList* dropped) {
    record->status = kFileFree;
    std::vector<FileList::iterator> order;
    order.reserve(files->size());
    for (auto it = files->begin(); it != files->end(); ++it) order.push_back(it);
    // Highest offset first; at equal offsets a stored record before a free one.
    std::stable_sort(order.begin(), order.end(), [](FileList::iterator a, FileList::iterator b) {
        if (a->contentOffset != b->contentOffset) return a->contentOffset > b->contentOffset;
        return a->status == kFileStored && b->status != kFileStored;
    });
    for (FileList::iterator it : order) {
        if (it->status == kFileStored) break;
        section->contentEndOffset = it->contentOffset;
        if (dropped) {
            dropped->splice(dropped->end(), *files, it);
        } else {
            files->erase(it);
        }
    }
}

int64_t FileRecordBytes(const FileList& files) {
    int64_t sum = 0;
    for (const FileEntry& f : files) sum += static_cast<int64_t>(f.RecordBytes());
    return sum;
}

}  // namespace vault
