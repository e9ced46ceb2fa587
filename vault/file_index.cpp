/*
 * Keeps a count of stored files per folded group-and-name key and a list of pointers to free
 * records. Rebuild fills both from a FileList and AddStored keeps them current, so NameTaken costs
 * one hash lookup.
 */
#include "vault/file_index.h"

#include <algorithm>
#include <cstring>

namespace vault {

std::string FileIndex::Key(int32_t groupId, std::string_view name) {
    std::string key(sizeof groupId + name.size(), '\0');
    std::memcpy(key.data(), &groupId, sizeof groupId);
    char* out = key.data() + sizeof groupId;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // Only the bytes A-Z change, so "Ab" and "aB" in the same group give one key.
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

void FileIndex::Rebuild(const FileList& files) {
    stored_.clear();
    free_.clear();
    stored_.reserve(files.size());
    for (const FileEntry& f : files) {
        if (f.status == kFileStored)
            ++stored_[Key(f.groupId, f.name)];
        else
            free_.push_back(const_cast<FileEntry*>(&f));
    }
}

void FileIndex::AddStored(const FileEntry* record) {
    // A record reused in place leaves free_; an appended record is not found there, so nothing is
    // erased.
    auto it = std::find(free_.begin(), free_.end(), record);
    if (it != free_.end()) free_.erase(it);
    ++stored_[Key(record->groupId, record->name)];
}

bool FileIndex::NameTaken(int32_t groupId, std::string_view name) const {
    return stored_.count(Key(groupId, name)) != 0;
}

}  // namespace vault
