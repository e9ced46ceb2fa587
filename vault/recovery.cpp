/*
 * Repairs and guards the two side files a password change leaves next to the vault, taking a held
 * exclusive lock as the sign that another program is still in the middle of a change. Each check
 * opens the file and tries the lock through LockIfFree, holding it only until the check ends.
 * RecoverInterruptedRekey restores the set-aside vault before it looks at the temporary file, so
 * the second step sees the vault the first one brought back.
 */
#include "vault/recovery.h"

#include <memory>

namespace vault {
namespace {

using platform::Status;

// Whether no other program holds `path` locked (the lock lasts while *held).
Status LockIfFree(platform::FileSystem* fs, const std::string& path,
                  std::unique_ptr<platform::File>* held) {
    Status s = fs->Open(path, platform::OpenMode::kRead, held);
    if (!s.ok()) return s;
    return (*held)->LockExclusive();
}

}  // namespace

std::string RekeyTempPath(const std::string& vaultPath) { return vaultPath + "_newtmp"; }
std::string RekeySetAsidePath(const std::string& vaultPath) { return vaultPath + "_willdel"; }

Status RecoverInterruptedRekey(platform::FileSystem* fs, const std::string& vaultPath) {
    const std::string aside = RekeySetAsidePath(vaultPath);
    const std::string temp = RekeyTempPath(vaultPath);
    const std::string dir = platform::DirName(vaultPath);

    if (!fs->Exists(vaultPath) && fs->Exists(aside)) {
        std::unique_ptr<platform::File> held;
        Status s = LockIfFree(fs, aside, &held);
        // Any lock failure, busy included, leaves the set-aside file where it is and is returned.
        if (!s.ok()) return s;
        s = fs->Rename(aside, vaultPath);
        if (!s.ok()) return s;
        // The directory sync's result is not checked; the rename already stands.
        fs->SyncDirectory(dir);
    }
    if (fs->Exists(temp) && fs->Exists(vaultPath)) {
        std::unique_ptr<platform::File> held;
        Status s = LockIfFree(fs, vaultPath, &held);
        // A busy vault means another program may be writing the temporary file right now, so the
        // file is left alone and recovery counts as done.
        if (!s.ok()) return s.IsBusy() ? Status::Ok() : s;
        s = fs->Remove(temp);
        if (!s.ok()) return s;
        fs->SyncDirectory(dir);
    }
    return Status::Ok();
}

Status RekeyInProgress(platform::FileSystem* fs, const std::string& vaultPath) {
    for (const std::string& path : {RekeyTempPath(vaultPath), RekeySetAsidePath(vaultPath)}) {
        if (!fs->Exists(path)) continue;
        std::unique_ptr<platform::File> held;
        // Only a busy lock counts; a side file that cannot be opened or locked for any other
        // reason is passed over.
        if (LockIfFree(fs, path, &held).IsBusy())
            return Status::Busy(vaultPath +
                                " is in use by another program, which is changing its password");
    }
    return Status::Ok();
}

Status RemoveSetAside(platform::FileSystem* fs, const std::string& vaultPath) {
    const std::string aside = RekeySetAsidePath(vaultPath);
    if (!fs->Exists(aside)) return Status::Ok();
    std::unique_ptr<platform::File> held;
    Status s = LockIfFree(fs, aside, &held);
    // Unlike the temp-file step of RecoverInterruptedRekey, a busy lock here is returned as a
    // failure.
    if (!s.ok()) return s;
    s = fs->Remove(aside);
    if (s.ok()) fs->SyncDirectory(platform::DirName(vaultPath));
    return s;
}

}  // namespace vault
