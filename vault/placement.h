#pragma once

// Where the contents of a new stored file go, how its record joins the file
// list, and how space is given back when a file is removed.

#include <cstdint>

#include "platform/status.h"
#include "vault/file_layout.h"

namespace vault {

// The file section counts as full once its records reach this many bytes.
inline constexpr int64_t kSectionFullBytes = 4095488;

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

// Records `record` (whose contents, record.storedSize bytes, have been
// written at placement.contentOffset, which becomes its contentOffset) in the list: the space is
// accounted for (the free record shrinks, or contentEndOffset grows) and the record is appended,
// or, when the section is full, takes the place of the free record with the smallest size. NoSpace
// ("full") when the section has no room for the record: the section would grow past
// kFileSectionRoom, or it is full and has no free record; the list and section are then as they
// were. On success *added points at the record in the list.
platform::Status PlaceRecord(FileList* files, FileSectionHeader* section,
                             const Placement& placement, FileEntry record, FileEntry** added);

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
