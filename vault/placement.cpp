#include "vault/placement.h"

#include <algorithm>
#include <vector>

namespace vault {

using platform::Status;

namespace {

// Whether free record `f` is a better place for `size` plain bytes than the
// one chosen so far.
void Consider(Placement* place, FileEntry& f, int64_t size) {
    if (f.status != kFileFree || f.size < size) return;
    // The fit test reads the size figure; a damaged record whose figure
    // claims more than the room it really has must not let the new
    // contents run into the next file.
    if (StoredSizeOf(size) > f.storedSize) return;
    if (!place->free_record || f.size - size < place->free_record->size - size)
        place->free_record = &f;
}

Placement Finish(Placement place, const FileSectionHeader& section) {
    place.contentOffset =
        place.free_record ? place.free_record->contentOffset : section.contentEndOffset;
    return place;
}

}  // namespace

Placement ChoosePlace(FileList& files, const FileSectionHeader& section, int64_t size) {
    Placement place;
    for (FileEntry& f : files) Consider(&place, f, size);
    return Finish(place, section);
}

Placement ChoosePlace(const std::vector<FileEntry*>& free_records,
                      const FileSectionHeader& section, int64_t size) {
    Placement place;
    for (FileEntry* f : free_records) Consider(&place, *f, size);
    return Finish(place, section);
}

Status PlaceRecord(FileList* files, FileSectionHeader* section, const Placement& placement,
                   FileEntry record, FileEntry** added, PlacementUndo* undo) {
    const bool counts_current = section->recordCount >= 0 &&
                                static_cast<size_t>(section->recordCount) == files->size() &&
                                section->recordBytes >= 0 &&
                                section->recordBytes < kSectionSurelyRoomy;
    const int64_t bytes = counts_current ? section->recordBytes : FileRecordBytes(*files);
    const int64_t record_bytes = static_cast<int64_t>(record.RecordBytes());
    // Full as the format counts it, or too full to hold this record.
    const bool full =
        bytes >= kSectionFullBytes ||
        static_cast<int64_t>(kSectionHeaderSize) + bytes + record_bytes > kFileSectionRoom;
    if (full && std::none_of(files->begin(), files->end(),
                             [](const FileEntry& f) { return f.status == kFileFree; }))
        return Status::NoSpace("the vault's file list is full");

    PlacementUndo changes;
    changes.section_before = *section;
    record.contentOffset = placement.contentOffset;
    // Account for the space the contents took.
    FileEntry* used = placement.free_record;
    if (used) {
        changes.used = used;
        changes.used_before = *used;
        used->size -= record.storedSize;
        used->storedSize -= record.storedSize;
        used->contentOffset += record.storedSize;
    } else {
        section->contentEndOffset += record.storedSize;
    }

    // The section's count and byte total follow the list, so the next
    // placement can take them without a recount.
    section->recordCount = static_cast<int32_t>(files->size() + (full ? 0 : 1));
    section->recordBytes = static_cast<int32_t>(bytes + record_bytes);
    if (!full) {
        files->push_back(std::move(record));
        changes.added = &files->back();
        changes.appended = true;
    } else {
        // Full: the record takes the place of the free record with the
        // smallest size, whose space is then no longer tracked.
        FileEntry* smallest = nullptr;
        for (FileEntry& f : *files) {
            if (f.status == kFileFree && (!smallest || f.size < smallest->size)) smallest = &f;
        }
        if (static_cast<int64_t>(kSectionHeaderSize) + bytes -
                static_cast<int64_t>(smallest->RecordBytes()) + record_bytes >
            kFileSectionRoom) {
            if (used) *used = changes.used_before;
            *section = changes.section_before;
            return Status::NoSpace("the vault's file list is full");
        }
        section->recordBytes -= static_cast<int32_t>(smallest->RecordBytes());
        changes.replaced_before = *smallest;
        *smallest = std::move(record);
        changes.added = smallest;
    }
    *added = changes.added;
    if (undo) *undo = std::move(changes);
    return Status::Ok();
}

void UndoPlacement(FileList* files, FileSectionHeader* section, const PlacementUndo& undo) {
    if (undo.appended)
        files->pop_back();
    else
        *undo.added = undo.replaced_before;
    // After the replaced record, which may be the very record whose space was used.
    if (undo.used) *undo.used = undo.used_before;
    *section = undo.section_before;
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
