#pragma once

// Which file the vault is, on disk, and whether it is still as this program
// left it. Sync tools replace a file by writing a new one beside it and
// renaming it over; a program that goes on writing through its old
// descriptor then writes into a file no name leads to, and every change is
// lost when it closes. Before each write the vault compares what its path
// names now with what it last read or wrote.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"

namespace vault {

// What the open vault file was after this program's last read or write.
struct FileIdentity {
    bool known = false;  // false: the file could not tell; nothing is compared
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    struct timespec modified {};
    // Contents were written since (a job's blocks): size and time moved by
    // our own hand, so until the identity is taken again only which file it
    // is counts.
    bool moved_by_us = false;
};

// The identity of an open file; unknown when the file cannot describe itself.
FileIdentity IdentityOf(platform::File* file);

// Ok when `path` still names the file `id` describes (device and inode) and
// its length and modification time are those `id` holds. Otherwise IOError
// saying what happened (gone, replaced by another file, changed by another
// program); an unknown identity always passes.
platform::Status CheckIdentity(platform::FileSystem* fs, const std::string& path,
                               const FileIdentity& id);

// Opens `path` in `mode` and takes the exclusive advisory lock that keeps a
// second program away from the vault (Busy, "in use", when one has it).
platform::Status OpenAndLock(platform::FileSystem* fs, const std::string& path,
                             platform::OpenMode mode, std::unique_ptr<platform::File>* file);

}  // namespace vault
