// The Vault's life cycle: attaching, creating, unlocking, loading and the
// writes of the two index regions.
#include "vault/vault.h"

#include <algorithm>

#include "platform/clock.h"
#include "vault/checksum.h"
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

// The file is written in pages of this size; a write within one page is
// never cut short by a kill.
constexpr size_t kSectionPage = 4096;
// A free record's fields that change when new contents take part of its
// space (size, storedSize, contentOffset) start here; its reserved field,
// which carries no meaning, is at kFileEntryReservedAt.
constexpr size_t kChangedFieldsBegin = 8;
constexpr size_t kFileEntryReservedAt = 60;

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
    file_index_valid_ = false;
    unsaved_.clear();
    header_ = VaultHeader();
    section_ = FileSectionHeader();
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        file_.reset();
        file_writable_ = false;
        written_ = WrittenSection();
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
    file_index_valid_ = false;
    unsaved_.clear();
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
        written_ = WrittenSection();
    }
    library_damage_ = image.library_damage;
    groups_ = std::move(image.groups);
    entries_ = std::move(image.entries);
    files_ = std::move(image.files);
    if (image.has_section && !files_.empty()) {
        // The section on disk is these records: later saves may then append
        // to it instead of rewriting it.
        FileSectionHeader section = section_;
        std::string section_image;
        uint32_t records_crc = 0;
        if (BuildFileSection(&section, files_, &section_image, &records_crc).ok() &&
            section.crc == section_.crc) {
            std::lock_guard<std::mutex> lock(io_mutex_);
            NoteWrittenSection(records_crc);
        }
    }
    for (const GroupRecord& g : groups_) maxGroupId_ = std::max(maxGroupId_, g.id);
    state_ = VaultState::Open;
    return Succeed();
}

Status Vault::WriteMainIndex() {
    if (defer_index_saves_) return Status::Ok();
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
    const bool deferred = defer_index_saves_;
    defer_index_saves_ = false;
    Status s = WriteMainIndex();
    defer_index_saves_ = deferred;
    return s.ok() ? Succeed() : Fail(s);
}

Status Vault::WriteFileSection() {
    std::lock_guard<std::mutex> lock(io_mutex_);
    Status s = CheckLibraryWritable();
    if (!s.ok()) return s;
    written_ = WrittenSection();  // known again only once this write succeeds
    if (files_.empty()) {
        // No file record left: the file ends right after the main index.
        int64_t index_end =
            static_cast<int64_t>(kHeaderSize) + header_.groupBytes + header_.entryBytes;
        if (!(s = file_->Truncate(index_end)).ok()) return s;
        section_ = FileSectionHeader();
        unsaved_.clear();
        return Status::Ok();
    }
    FileSectionHeader section = section_;
    std::string image;
    uint32_t records_crc = 0;
    if (!(s = BuildFileSection(&section, files_, &image, &records_crc)).ok()) return s;
    // The first page, which holds the header, goes last: a kill in between
    // leaves the old header, which still describes the old records when the
    // rest only added records after them.
    const size_t first = std::min(image.size(), kSectionPage);
    if (image.size() > first &&
        !(s = WriteImage(file_.get(), kFileSectionOffset + static_cast<int64_t>(first),
                         image.substr(first)))
             .ok())
        return s;
    image.resize(first);
    if (!(s = WriteImage(file_.get(), kFileSectionOffset, image)).ok()) return s;
    section_ = section;
    NoteWrittenSection(records_crc);
    unsaved_.clear();
    last_whole_save_ms_ = platform::TickMs();
    return Status::Ok();
}

void Vault::NoteWrittenSection(uint32_t records_crc) {
    written_ = WrittenSection();
    written_.count = static_cast<int32_t>(files_.size());
    written_.records_crc = records_crc;
    int64_t at = kSectionHeaderSize;
    written_.offsets.reserve(files_.size());
    for (const FileEntry& f : files_) {
        written_.offsets.emplace(&f, at);
        at += static_cast<int64_t>(f.RecordBytes());
    }
    written_.bytes = at - static_cast<int64_t>(kSectionHeaderSize);
    written_.known = true;
}

bool Vault::EditableInPlace(const FileEntry* record) const {
    auto it = written_.offsets.find(record);
    if (!written_.known || it == written_.offsets.end()) return false;
    const int64_t first = kFileSectionOffset + it->second + kChangedFieldsBegin;
    const int64_t last = kFileSectionOffset + it->second + kFileEntryFixedSize - 1;
    return first / static_cast<int64_t>(kSectionPage) == last / static_cast<int64_t>(kSectionPage);
}

bool Vault::CanSaveByAppending(const PlacementUndo& undo) const {
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!undo.appended || !written_.known ||
        files_.size() != static_cast<size_t>(written_.count) + 1 || &files_.back() != undo.added)
        return false;
    return !undo.used || EditableInPlace(undo.used);
}

Status Vault::AppendToFileSection(const PlacementUndo& undo) {
    if (!CanSaveByAppending(undo)) return WriteFileSection();
    std::lock_guard<std::mutex> lock(io_mutex_);
    Status s = CheckWritable();
    if (!s.ok()) return s;
    const FileEntry& record = *undo.added;
    const int64_t record_bytes = static_cast<int64_t>(record.RecordBytes());
    const int64_t bytes = written_.bytes + record_bytes;
    if (static_cast<int64_t>(kSectionHeaderSize) + bytes > kFileSectionRoom)
        return Status::NoSpace("the vault's file list is full");
    std::string image;
    image.reserve(static_cast<size_t>(record_bytes));
    AppendFileRecord(&image, record);
    const uint32_t records_crc = Crc32Extend(written_.records_crc, image.data(), image.size());
    ScrambleBytes(image.data(), image.size());
    FileSectionHeader section = section_;
    section.recordCount = written_.count + 1;
    section.recordBytes = static_cast<int32_t>(bytes);
    uint8_t header[kSectionHeaderSize];
    SealSectionHeader(&section, records_crc, header);

    // The free record whose space the contents took: its changed fields and
    // a reserved field chosen so that its bytes keep their checksum.
    std::string used_image;
    int64_t used_at = 0;
    if (undo.used) {
        std::string before;
        AppendFileRecord(&before, undo.used_before);
        AppendFileRecord(&used_image, *undo.used);
        auto* bytes_after = reinterpret_cast<uint8_t*>(used_image.data());
        if (!Crc32Forge(bytes_after, used_image.size(), kFileEntryReservedAt,
                        Crc32(before.data(), before.size())))
            return Status::Corruption("cannot keep the free record's checksum");
        uint32_t reserved = 0;
        for (int k = 3; k >= 0; --k) reserved = reserved << 8 | bytes_after[kFileEntryReservedAt + k];
        undo.used->reserved = static_cast<int32_t>(reserved);
        used_image = used_image.substr(kChangedFieldsBegin, kFileEntryFixedSize - kChangedFieldsBegin);
        ScrambleBytes(used_image.data(), used_image.size());
        used_at = kFileSectionOffset + written_.offsets.at(undo.used) + kChangedFieldsBegin;
    }

    // The record goes past the end the header on disk describes, where
    // nothing reads it; the free record's change keeps the checksum; the
    // header then takes the record in with one small write. A kill between
    // any two leaves a valid section (at worst the new contents unreferenced).
    const int64_t at = kFileSectionOffset + static_cast<int64_t>(kSectionHeaderSize) + written_.bytes;
    WrittenSection before = std::move(written_);
    written_ = WrittenSection();  // known again only once every write succeeds
    if (!(s = WriteImage(file_.get(), at, image)).ok()) return s;
    if (undo.used && !(s = WriteImage(file_.get(), used_at, used_image)).ok()) return s;
    const std::string header_image(reinterpret_cast<const char*>(header), sizeof header);
    if (!(s = WriteImage(file_.get(), kFileSectionOffset, header_image)).ok()) return s;
    section_ = section;
    written_ = std::move(before);
    written_.offsets.emplace(&record, kSectionHeaderSize + written_.bytes);
    written_.count += 1;
    written_.bytes = bytes;
    written_.records_crc = records_crc;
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
    written_ = WrittenSection();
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
