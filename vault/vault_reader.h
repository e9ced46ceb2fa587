#pragma once

// Recognises a vault file and reads its index regions.

#include "platform/file_system.h"
#include "platform/status.h"
#include "vault/file_layout.h"

namespace vault {

// Everything the two index regions of a vault file hold.
struct VaultImage {
    VaultHeader header;
    FileSectionHeader section;
    bool has_section = false;
    // Not ok when the file reaches the file section's place but the section
    // is cut short: the main index is usable, the file library is not (the
    // section and records are then empty).
    platform::Status library_damage;
    // The file's length when it was read.
    int64_t length = 0;
    GroupList groups;
    EntryList entries;
    FileList files;
};

// Reads the main index at 0 and, when the file reaches that far, the file
// section at 1,024,000 of an open file; checks magic and both checksums and
// parses every record, checking each count and length against the bytes
// read. Corruption (the file is not a vault, with the reason) or IOError. A
// file section cut short is not a refusal: it is reported in
// out->library_damage.
// out->header and out->section keep the header bytes read even on failure;
// *main_index_ok (optional) tells whether the main index passed.
platform::Status ReadVault(platform::File* file, VaultImage* out, bool* main_index_ok = nullptr);

}  // namespace vault
