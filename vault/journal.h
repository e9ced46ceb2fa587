#pragma once

// Crash-safe rewrites of the vault's index regions.
//
// A save that changes more than one page of the vault file in place (a
// whole main index, a file section whose records shift, a group deleted
// with its files) first copies the old bytes of every page it changes into
// a rollback journal beside the vault ("%s_journal"), syncs it, then writes
// and syncs the new pages and deletes the journal. A save that changes a
// single page writes it directly (a kill cannot cut one page short).
//
// An interrupted save leaves the journal behind; the next program of ours
// that attaches the vault (under its exclusive lock) puts the old pages back
// (RecoverJournal), so the vault is as before that save, never a mix. The
// journal carries its own length and checksum: a torn one was never synced,
// so no vault page was overwritten yet, and it is simply deleted. It also
// names the vault file (device and inode) and the checksum of every range's
// new bytes: a journal of another file, or of a save that did complete (its
// deletion lost to a power cut), is deleted without touching the vault.
//
// Journal layout (little-endian): "CvxJrnl1", device u64, inode u64, old
// length of the vault i64, range count u32; per range: offset i64, new
// length u32, Crc32 of the new bytes u32, old length u32, old bytes; then
// the journal's total length u64 and the Crc32 of everything before it u32.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"

namespace vault {

// The rollback journal beside a vault.
std::string JournalPath(const std::string& vaultPath);

// New bytes for the vault file at `offset`.
struct PageWrite {
    int64_t offset = 0;
    std::string bytes;
};

// Writes into one attached vault file. Not thread-safe: the Vault calls it
// under its I/O mutex, holding the vault's exclusive lock.
class PageWriter {
  public:
    PageWriter(platform::FileSystem* fs, std::string vaultPath);

    // Writes `writes` (disjoint ranges) into `file` so that after a kill or a
    // power cut at any moment, and RecoverJournal, the file holds all old
    // bytes or all new ones. Only pages whose bytes change are written. Ok
    // only once the new bytes are durable (fdatasync). On failure the old
    // bytes are put back when possible; otherwise the journal stays and the
    // next write (or the next attach) rolls back first. A full disk is
    // found before any byte of the vault is overwritten.
    //
    // Bytes at or past `live_end` are read by nothing yet (the slack after
    // an index region). When every changed byte before it lies within one
    // page, no journal is needed: the bytes past it are written and synced
    // first, then that one page (a kill cannot cut one page short), then
    // synced again, so a crash at any moment leaves the old bytes in force.
    platform::Status Write(platform::File* file, const std::vector<PageWrite>& writes,
                           int64_t live_end = INT64_MAX);

    // Before any other change to the file (a single-page write, contents,
    // a cut): makes sure no journal of an earlier save can reappear after a
    // power cut and undo what follows. Rolls back a journal left by a failed
    // write. Cheap when there is nothing to do.
    platform::Status Settle(platform::File* file);

  private:
    platform::FileSystem* fs_;
    std::string vault_path_;
    std::string journal_path_;
    // A journal may have been deleted without its folder being synced yet:
    // by this writer's last save, or by another program before this one
    // attached the vault, so the first write syncs the folder.
    bool removal_unsynced_ = true;
    // A failed write could not roll back; its journal is still there.
    bool hot_ = false;
};

// Under the vault's exclusive lock, before its regions are read: rolls back
// the save an existing journal describes, or deletes a journal that needs
// no rollback. A read-only `file` (`writable` false) cannot be rolled back:
// Corruption then, with the reason. Ok when there was nothing to do.
platform::Status RecoverJournal(platform::FileSystem* fs, const std::string& vaultPath,
                                platform::File* file, bool writable);

// For reading without the lock (recognition): a view of `file` as the
// rollback of its journal will leave it (reads and Size only), or nullptr
// when no journal applies.
std::unique_ptr<platform::File> RolledBackView(platform::FileSystem* fs,
                                               const std::string& vaultPath,
                                               platform::File* file);

}  // namespace vault
