// The Vault's life cycle: attaching, creating, unlocking, loading and the
// writes of the two index regions.
#include "vault/vault.h"

#include <algorithm>

#include "platform/clock.h"
#include "vault/keys.h"
#include "vault/reason.h"
#include "vault/recovery.h"
#include "vault/stored_text.h"
#include "vault/unlock_digest.h"
#include "vault/vault_reader.h"

namespace vault {

using platform::OpenMode;
using platform::Status;

namespace {

// Opens `path` in `mode` and takes the exclusive advisory lock that keeps a
// second program away from the vault.
Status OpenAndLock(platform::FileSystem* fs, const std::string& path, OpenMode mode,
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

// Writes `image` at `offset`, first making every block of that region exist:
// past the end of the file and in the holes of a sparse vault alike, an
// overwrite needs new blocks, and a full disk must refuse the write before
// it starts instead of leaving half an index behind. Blocks already there
// cost nothing to reserve.
Status WriteImage(platform::File* file, int64_t offset, const std::string& image) {
    Status s = file->Allocate(offset, static_cast<int64_t>(image.size()));
    if (s.IsNoSpace()) return s;
    // Other failures: the file system cannot reserve; write anyway.
    return file->WriteAt(offset, image.data(), image.size());
}

}  // namespace

Vault::Vault(platform::FileSystem* fs) : fs_(fs) {}

Vault::~Vault() = default;

bool Vault::Fail(Status status) {
    std::lock_guard<std::mutex> lock(error_mutex_);
    last_error_ = std::move(status);
    return false;
}

bool Vault::Succeed() {
    std::lock_guard<std::mutex> lock(error_mutex_);
    last_error_ = Status::Ok();
    return true;
}

Status Vault::last_error() const {
    std::lock_guard<std::mutex> lock(error_mutex_);
    return last_error_;
}

void Vault::ReleaseAll() {
    groups_.clear();
    entries_.clear();
    files_.clear();
    header_ = VaultHeader();
    section_ = FileSectionHeader();
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        file_.reset();
        file_writable_ = false;
    }
    path_.clear();
    library_damage_ = Status::Ok();
    state_ = VaultState::None;
}

Status Vault::CheckWritable() const {
    if (!file_) return Status::InvalidArgument("no vault is attached");
    if (!file_writable_) return Status::IOError(path_ + " is read-only");
    return Status::Ok();
}

Status Vault::CheckLibraryWritable() const {
    if (!library_damage_.ok())
        return Status::Corruption("the file library of " + path_ + " is damaged (" +
                                  library_damage_.message() +
                                  "); its files cannot be added, removed or changed");
    return CheckWritable();
}

bool Vault::ProbeFile(const std::string& path, Status* why, platform::FileSystem* fs) {
    std::unique_ptr<platform::File> file;
    VaultImage image;
    Status s = fs->Open(path, OpenMode::kRead, &file);
    if (s.ok()) s = ReadVault(file.get(), &image);
    if (why) {
        if (s.ok() && !image.library_damage.ok())
            *why = WithPrefix(path + ": its file library is damaged: ", image.library_damage);
        else
            *why = s.IsCorruption() ? WithPrefix(path + ": ", s) : s;
    }
    return s.ok();
}

bool Vault::Attach(const std::string& path) {
    ReleaseAll();
    // Leftovers of an interrupted password change are repaired first.
    RecoverInterruptedRekey(fs_, path);
    std::unique_ptr<platform::File> file;
    bool writable = true;
    Status s = OpenAndLock(fs_, path, OpenMode::kReadWrite, &file);
    if (!s.ok() && !s.IsBusy() && !s.IsNotFound()) {
        // A vault we may only read can still be recognised and opened.
        if (OpenAndLock(fs_, path, OpenMode::kRead, &file).ok()) {
            s = Status::Ok();
            writable = false;
        }
    }
    if (!s.ok()) return Fail(s);

    VaultImage image;
    bool main_index_ok = false;
    s = ReadVault(file.get(), &image, &main_index_ok);
    header_ = image.header;
    section_ = image.has_section ? image.section : FileSectionHeader();
    library_damage_ = image.library_damage;
    if (main_index_ok) path_ = path;
    if (!s.ok()) return Fail(s.IsCorruption() ? WithPrefix(path + ": ", s) : s);

    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        file_ = std::move(file);
        file_writable_ = writable;
    }
    state_ = VaultState::Locked;
    return Succeed();
}

bool Vault::Create(const std::string& path, const std::string& password,
                   const std::string& unlock_file_path) {
    // Everything that can be refused is checked before the vault held so far
    // is let go.
    std::string stored;
    Status s = EncodeText(password, "the password", &stored);
    if (!s.ok()) return Fail(s);
    std::string password_bytes = stored.empty() ? stored : stored.substr(0, stored.size() - 1);
    if (password_bytes.size() < kMinPasswordBytes)
        return Fail(Status::InvalidArgument("the password must have at least 6 bytes"));
    if (password_bytes.size() > kMaxPasswordBytes)
        return Fail(Status::InvalidArgument("the password must have at most 30 bytes"));

    VaultHeader header;
    header.magic = kMagic;
    header.formatVersion = kFormatVersion;
    const Key key = DeriveKey(password_bytes);
    header.verifier = MakeVerifier(key);
    if (!unlock_file_path.empty()) {
        Key digest;
        s = UnlockFileDigest(fs_, unlock_file_path, &digest);
        if (s.ok()) s = SetUnlockBlob(password_bytes, digest, &header);
        if (!s.ok()) return Fail(Status::InvalidArgument("unusable unlock file: " + s.message()));
    }
    std::string image;
    s = BuildMainIndex(&header, GroupList(), EntryList(), &image);
    if (!s.ok()) return Fail(s);

    ReleaseAll();
    std::unique_ptr<platform::File> file;
    const bool existed = fs_->Exists(path);
    if (existed) {
        // Lock before cutting, so a vault another program has open is not destroyed.
        s = OpenAndLock(fs_, path, OpenMode::kReadWrite, &file);
        if (s.ok()) s = file->Truncate(0);
    } else {
        s = OpenAndLock(fs_, path, OpenMode::kCreateNew, &file);
    }
    if (s.ok()) s = WriteImage(file.get(), 0, image);
    if (s.ok()) s = file->Sync();
    if (!s.ok()) {
        if (file && !existed) fs_->Remove(path);
        return Fail(s);
    }
    fs_->SyncDirectory(platform::DirName(path));

    key_ = key;
    header_ = header;
    path_ = path;
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        file_ = std::move(file);
        file_writable_ = true;
    }
    return Succeed();
}

bool Vault::VerifyPasswordBytes(const std::string& password_bytes) {
    const Key key = DeriveKey(password_bytes);
    if (MakeVerifier(key) != header_.verifier)
        return Fail(Status::InvalidArgument("wrong password"));
    key_ = key;
    return Succeed();
}

bool Vault::VerifyPassword(const std::string& password) {
    std::string stored;
    Status s = EncodeText(password, "the password", &stored);
    if (!s.ok()) return Fail(s);
    if (!stored.empty()) stored.pop_back();
    return VerifyPasswordBytes(stored);
}

bool Vault::VerifyUnlockFile(const std::string& unlock_file_path) {
    if (!HasUnlockFile()) return Fail(Status::NotFound("the vault has no unlock file"));
    Key digest;
    Status s = UnlockFileDigest(fs_, unlock_file_path, &digest);
    if (!s.ok()) return Fail(s);
    std::string password_bytes;
    s = RecoverPassword(header_, digest, &password_bytes);
    if (s.ok() && VerifyPasswordBytes(password_bytes)) return true;
    return Fail(Status::InvalidArgument("the unlock file does not fit this vault"));
}

bool Vault::Load() {
    groups_.clear();
    entries_.clear();
    files_.clear();
    VaultImage image;
    Status s;
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        if (!file_) return Fail(Status::InvalidArgument("no vault is attached"));
        s = ReadVault(file_.get(), &image);
    }
    if (!s.ok()) return Fail(s.IsCorruption() ? WithPrefix(path_ + ": ", s) : s);
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        header_ = image.header;
        section_ = image.has_section ? image.section : FileSectionHeader();
    }
    library_damage_ = image.library_damage;
    groups_ = std::move(image.groups);
    entries_ = std::move(image.entries);
    files_ = std::move(image.files);
    for (const GroupRecord& g : groups_) maxGroupId_ = std::max(maxGroupId_, g.id);
    state_ = VaultState::Open;
    return Succeed();
}

Status Vault::WriteMainIndex() {
    VaultHeader header = header_;
    std::string image;
    Status s = BuildMainIndex(&header, groups_, entries_, &image);
    if (!s.ok()) return s;
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!(s = CheckWritable()).ok()) return s;
    if (!(s = WriteImage(file_.get(), 0, image)).ok()) return s;
    header_ = header;
    return Status::Ok();
}

bool Vault::SaveIndex() {
    Status s = WriteMainIndex();
    return s.ok() ? Succeed() : Fail(s);
}

Status Vault::WriteFileSection() {
    std::lock_guard<std::mutex> lock(io_mutex_);
    Status s = CheckLibraryWritable();
    if (!s.ok()) return s;
    if (files_.empty()) {
        // No file record left: the file ends right after the main index.
        int64_t index_end =
            static_cast<int64_t>(kHeaderSize) + header_.groupBytes + header_.entryBytes;
        if (!(s = file_->Truncate(index_end)).ok()) return s;
        section_ = FileSectionHeader();
        return Status::Ok();
    }
    FileSectionHeader section = section_;
    std::string image;
    if (!(s = BuildFileSection(&section, files_, &image)).ok()) return s;
    if (!(s = WriteImage(file_.get(), kFileSectionOffset, image)).ok()) return s;
    section_ = section;
    return Status::Ok();
}

bool Vault::SaveFileSection() {
    Status s = WriteFileSection();
    return s.ok() ? Succeed() : Fail(s);
}

Status Vault::WriteContent(int64_t contentOffset, const void* data, size_t n) {
    if (contentOffset < 0) return Status::InvalidArgument("negative content offset");
    std::lock_guard<std::mutex> lock(io_mutex_);
    Status s = CheckLibraryWritable();
    if (!s.ok()) return s;
    return file_->WriteAt(kContentAreaOffset + contentOffset, data, n);
}

Status Vault::ReadContent(int64_t contentOffset, void* buf, size_t n, size_t* got) {
    *got = 0;
    if (contentOffset < 0) return Status::InvalidArgument("negative content offset");
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!file_) return Status::InvalidArgument("no vault is attached");
    return file_->ReadAt(kContentAreaOffset + contentOffset, buf, n, got);
}

Status Vault::SyncFile() {
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!file_) return Status::InvalidArgument("no vault is attached");
    return file_->Sync();
}

Status Vault::ReopenFile() {
    std::unique_ptr<platform::File> file;
    Status s = OpenAndLock(fs_, path_, OpenMode::kReadWrite, &file);
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!s.ok()) {
        // The descriptor held so far names the old file, which no longer is
        // the vault (and is deleted next): writes through it would be lost
        // while reported done, so later saves fail instead.
        file_.reset();
        file_writable_ = false;
        return s;
    }
    file_ = std::move(file);
    file_writable_ = true;
    return Status::Ok();
}

}  // namespace vault
