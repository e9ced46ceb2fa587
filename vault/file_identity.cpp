/*
 * Takes a vault file's device, inode, size and modification time from its open descriptor, and
 * later checks that its path still names that same, unchanged file. IdentityOf fills a
 * FileIdentity from the file's Info. CheckIdentity compares a fresh Stat of the path with that
 * identity and turns each mismatch into an IOError. OpenAndLock hands a file out only once its
 * exclusive lock is held.
 */
#include "vault/file_identity.h"

namespace vault {

using platform::Status;

FileIdentity IdentityOf(platform::File* file) {
    FileIdentity id;
    platform::FileInfo info;
    if (!file || !file->Info(&info).ok()) return id;
    id.known = true;
    id.device = info.device;
    id.inode = info.inode;
    id.size = info.size;
    id.modified = info.modify_time;
    return id;
}

Status CheckIdentity(platform::FileSystem* fs, const std::string& path, const FileIdentity& id) {
    if (!id.known) return Status::Ok();
    platform::FileInfo now;
    Status s = fs->Stat(path, &now);
    if (s.IsNotFound())
        return Status::IOError(path + " was moved or deleted by another program while it was open");
    if (!s.ok()) return s;
    if (now.device != id.device || now.inode != id.inode)
        return Status::IOError(path +
                               " was replaced by another program (a sync tool?) while it was open");
    // Our own writes have already moved the size and the time, so from here on only device and
    // inode are compared.
    if (id.moved_by_us) return Status::Ok();
    if (now.size != id.size || now.modify_time.tv_sec != id.modified.tv_sec ||
        now.modify_time.tv_nsec != id.modified.tv_nsec)
        return Status::IOError(path + " was changed by another program while it was open");
    return Status::Ok();
}

Status OpenAndLock(platform::FileSystem* fs, const std::string& path, platform::OpenMode mode,
                   std::unique_ptr<platform::File>* file) {
    std::unique_ptr<platform::File> f;
    Status s = fs->Open(path, mode, &f, /*private_file=*/true);
    if (!s.ok()) return s;
    s = f->LockExclusive();
    if (s.IsBusy()) return Status::Busy(path + " is in use by another program");
    if (!s.ok()) return s;
    *file = std::move(f);
    return Status::Ok();
}

}  // namespace vault
