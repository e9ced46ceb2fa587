#pragma once

// Lookups into a vault's file list that would otherwise walk the whole list:
// whether a stored name is taken in a group, and which records are free
// space. Adding a file asks both once per file, so with thousands of files
// they must not cost more as the list grows.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vault/file_layout.h"

namespace vault {

class FileIndex {
  public:
    FileIndex() = default;
    explicit FileIndex(const FileList& files) { Rebuild(files); }

    // Indexes `files` afresh (the records' addresses are kept, so the list
    // must outlive the index or the next Rebuild).
    void Rebuild(const FileList& files);

    // A stored record joined the list: appended, or in the place of the free
    // record at the same address.
    void AddStored(const FileEntry* record);

    // Whether a stored file of `groupId` has the stored name `name` (its
    // bytes with the NUL), compared without regard to ASCII case. Free
    // records and other groups do not count.
    bool NameTaken(int32_t groupId, std::string_view name) const;

    // The free records, in list order.
    const std::vector<FileEntry*>& free_records() const { return free_; }

  private:
    // Group id and the name with A-Z folded to a-z: equal keys are exactly
    // the names platform::EqualIgnoringAsciiCase calls equal.
    static std::string Key(int32_t groupId, std::string_view name);

    std::unordered_map<std::string, int32_t> stored_;  // key -> number of stored files
    std::vector<FileEntry*> free_;
};

}  // namespace vault
