#pragma once

// Where the contents of a new stored file go, how its record joins the file
// list, and how space is given back when a file is removed.

#include <cstdint>
#include <vector>

#include "platform/status.h"
#include "vault/file_layout.h"

namespace vault {

// The file section counts as full once its records reach this many bytes.
inline constexpr int64_t kSectionFullBytes = 4095488;
// Below this byte total the section cannot be full after one more record.
inline constexpr int64_t kSectionSurelyRoomy = 3686400;

// Where new contents go: into the space of `free_record` when one fits,
// otherwise at the end of the used content area.
struct Placement {
    FileEntry* free_record = nullptr;
    int64_t contentOffset = 0;
};

// Chooses the place for new contents of plain size `size`: among the free
// records whose `size` is at least `size` the one with the smallest
// difference (the first in list order on ties), else contentEndOffset.
Placement ChoosePlace(FileList& files, const FileSectionHeader& section, int64_t size);
// The same choice among `free_records`, the list's free records in list order.
Placement ChoosePlace(const std::vector<FileEntry*>& free_records,
                      const FileSectionHeader& section, int64_t size);

// What PlaceRecord changed, so that a caller whose save fails can put the
// list and section back as they were.
struct PlacementUndo {
    FileEntry* added = nullptr;
    bool appended = false;  // else `added` took the place of a free record
    FileEntry replaced_before;
    FileEntry* used = nullptr;  // the free record whose space the contents took
    FileEntry used_before;
    FileSectionHeader section_before;
};

// Records `record` (whose contents, record.storedSize bytes, have been
// written at placement.contentOffset, which becomes its contentOffset) in the list: the space is
// accounted for (the free record shrinks, or contentEndOffset grows) and the record is appended,
// or, when the section is full, takes the place of the free record with the smallest size. NoSpace
// ("full") when the section has no room for the record: the section would grow past
// kFileSectionRoom, or it is full and has no free record; the list and section are then as they
// were. On success *added points at the record in the list and *undo (optional) says what
// changed.
//
// The byte total of the records is taken from section->recordBytes when
// section->recordCount matches the list and the total is clearly below
// full, so an add does not recount the whole list; otherwise it is
// recounted. Either way both figures then describe the list with the record.
platform::Status PlaceRecord(FileList* files, FileSectionHeader* section,
                             const Placement& placement, FileEntry record, FileEntry** added,
                             PlacementUndo* undo = nullptr);
// Puts back what a successful PlaceRecord changed.
void UndoPlacement(FileList* files, FileSectionHeader* section, const PlacementUndo& undo);

// Releases `record` (which must be in `files`): it becomes free space, then
// free records at the top of the content area are dropped and
// contentEndOffset moves down to the highest stored file. The file length
// the content area then needs is kContentAreaOffset + contentEndOffset.
// Dropped records are moved to *dropped when it is given (so a caller can
// put them back), else destroyed.
void ReleaseRecord(FileList* files, FileSectionHeader* section, FileEntry* record,
                   FileList* dropped = nullptr);

// Sum of 64 + nameLength + extraLength over `files`.
int64_t FileRecordBytes(const FileList& files);

}  // namespace vault
