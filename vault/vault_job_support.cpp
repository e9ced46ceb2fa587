// Vault operations only the jobs use.
#include "vault/vault.h"

namespace vault {

// Writes an empty file section at kFileSectionOffset, under io_mutex_, the first time one is
// needed. It returns BeginWrite's status when that fails or when files_ already holds records, and
// it leaves the file as it is when the file already reaches past the section's offset.
platform::Status Vault::EnsureFileSection() {
    std::lock_guard<std::mutex> lock(io_mutex_);
    platform::Status s = BeginWrite(true);
    if (!s.ok() || !files_.empty()) return s;
    if (!(s = pages_->Settle(file_.get())).ok()) return s;
    NoteIdentityAtExit note_identity{this};
    int64_t size = 0;
    if (!(s = file_->Size(&size)).ok()) return s;
    // Any byte past kFileSectionOffset means a section already sits there, so nothing is rebuilt
    // and section_ and written_ stay unchanged.
    if (size > kFileSectionOffset) return platform::Status::Ok();  // a section is there
    // The section is built in a local copy, so section_ and written_ change only after the
    // allocate, the write and the truncate have all succeeded; any failure returns with them as
    // they were.
    FileSectionHeader section = section_;
    std::string image;
    uint32_t records_crc = 0;
    if (!(s = BuildFileSection(&section, files_, &image, &records_crc)).ok()) return s;
    // Its blocks first: a full disk refuses here, before any byte is written.
    s = file_->Allocate(kFileSectionOffset, static_cast<int64_t>(image.size()));
    // Only a no-space result stops here; any other Allocate result goes on to the write.
    if (s.IsNoSpace()) return s;
    if (!(s = file_->WriteAt(kFileSectionOffset, image.data(), image.size())).ok()) return s;
    // While a file record exists the file reaches at least the content
    // area's start, even when every stored file is empty (a hole, no blocks).
    if (!(s = file_->Truncate(kContentAreaOffset)).ok()) return s;
    section_ = section;
    // written_ is reset to a fresh WrittenSection, so no field from an earlier section survives.
    // It is then marked known, with the CRC of the records just written.
    written_ = WrittenSection();
    written_.known = true;
    written_.records_crc = records_crc;
    return platform::Status::Ok();
}

// Two checks are made. The library must be writable, checked under io_mutex_, and the folder
// holding path_ must be writable. The lock is released before the filesystem is asked.
platform::Status Vault::CheckRewritable() const {
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        platform::Status s = CheckLibraryWritable();
        if (!s.ok()) return s;
    }
    const std::string dir = platform::DirName(path_);
    if (!fs_->IsWritableDirectory(dir))
        return platform::Status::IOError("cannot write in the folder " + dir +
                                         ", where the re-encrypted vault is written beside the old one");
    return platform::Status::Ok();
}

// Matches by device and inode, not by path text, so two different spellings of the same file
// match. The result is false when no path is attached or when either stat fails.
bool Vault::IsVaultFile(const std::string& path) const {
    platform::FileInfo given, vault_file;
    return !path_.empty() && fs_->Stat(path, &given).ok() && fs_->Stat(path_, &vault_file).ok() &&
           given.device == vault_file.device && given.inode == vault_file.inode;
}

// Compares `opened` with the file the vault holds, using the recorded identity_ when it is known
// and otherwise asking the open file itself. The lock covers only reading that state.
bool Vault::HoldsFile(const platform::FileInfo& opened) const {
    FileIdentity held;
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        if (!file_) return false;
        held = identity_.known ? identity_ : IdentityOf(file_.get());
    }
    if (!held.known) {
        // A file that cannot describe itself: which file the path names.
        platform::FileInfo named;
        return fs_->Stat(path_, &named).ok() && named.device == opened.device &&
               named.inode == opened.inode;
    }
    return held.device == opened.device && held.inode == opened.inode;
}

// Offsets here are relative to the content area; kContentAreaOffset is added, so a contentOffset
// of 0 is byte kContentAreaOffset of the vault file.
platform::Status Vault::StartContentWriteback(int64_t contentOffset, int64_t n) {
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!file_) return platform::Status::InvalidArgument("no vault is attached");
    return file_->StartWriteback(kContentAreaOffset + contentOffset, n);
}

platform::Status Vault::DropContentCache(int64_t contentOffset, int64_t n) {
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!file_) return platform::Status::InvalidArgument("no vault is attached");
    return file_->DropCache(kContentAreaOffset + contentOffset, n);
}

// *copied and *supported are set before any check, so a caller sees 0 and true on every early
// error return.
platform::Status Vault::CopyContentTo(int64_t contentOffset, size_t n, platform::File* out,
                                      int64_t offset, size_t* copied, bool* supported) {
    *copied = 0;
    *supported = true;
    if (contentOffset < 0) return platform::Status::InvalidArgument("negative content offset");
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!file_) return platform::Status::InvalidArgument("no vault is attached");
    // Reads from the vault file at the content offset and writes into `out` at `offset`, a plain
    // offset in that file.
    return out->CopyFrom(*file_, kContentAreaOffset + contentOffset, offset, n, copied, supported);
}

platform::Status Vault::CopyContentWithin(int64_t from, size_t n, int64_t to, size_t* copied,
                                          bool* supported) {
    *copied = 0;
    *supported = true;
    if (from < 0 || to < 0) return platform::Status::InvalidArgument("negative content offset");
    std::lock_guard<std::mutex> lock(io_mutex_);
    platform::Status s = CheckLibraryWritable();
    // The library must be writable and pages_ settled against the file before any bytes are moved
    // inside it.
    if (s.ok()) s = pages_->Settle(file_.get());
    if (!s.ok()) return s;
    // As for WriteContent: which file this is was checked when the job
    // began and is checked again before the records change.
    identity_.moved_by_us = true;
    return file_->CopyFrom(*file_, kContentAreaOffset + from, kContentAreaOffset + to, n, copied,
                           supported);
}

// Flushes the data of the attached vault file.
platform::Status Vault::SyncContent() {
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!file_) return platform::Status::InvalidArgument("no vault is attached");
    return file_->DataSync();
}

}  // namespace vault
