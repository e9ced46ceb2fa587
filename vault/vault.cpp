// The Vault's life cycle: attaching, creating, unlocking, loading and the
// writes of the two index regions.
#include "vault/vault.h"

#include <algorithm>

#include "vault/checksum.h"
#include "vault/file_identity.h"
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
    attached_image_.reset();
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
        pages_.reset();
        file_writable_ = false;
        written_ = WrittenSection();
        identity_ = FileIdentity();
    }
    replaced_ = false;
    kept_copy_.clear();
    path_.clear();
    library_damage_ = Status::Ok();
    state_ = VaultState::None;
}

Status Vault::CheckWritable() const {
    if (!file_) return Status::InvalidArgument("no vault is attached");
    if (!file_writable_) return Status::IOError(path_ + " is read-only");
    return Status::Ok();
}

Status Vault::CheckUnchanged() {
    Status s = CheckIdentity(fs_, path_, identity_);
    if (!s.ok()) replaced_ = true;
    return s;
}

void Vault::NoteIdentity() { identity_ = IdentityOf(file_.get()); }

namespace {

// Whether the open file is still as it was when `read` was taken: the same
// file, length and modification time.
bool SameFileAsRead(const FileIdentity& now, const FileIdentity& read) {
    return now.known && read.known && !read.moved_by_us && now.device == read.device &&
           now.inode == read.inode && now.size == read.size &&
           now.modified.tv_sec == read.modified.tv_sec &&
           now.modified.tv_nsec == read.modified.tv_nsec;
}

}  // namespace

Status Vault::CheckStillNamed() {
    const FileIdentity held = IdentityOf(file_.get());
    if (!held.known) return Status::Ok();
    FileIdentity named = held;
    named.moved_by_us = true;  // which file it is counts, not its length or time
    Status s = CheckIdentity(fs_, path_, named);
    if (!s.ok()) replaced_ = true;
    return s;
}

Status Vault::BeginWrite(bool file_library) {
    Status s = file_library ? CheckLibraryWritable() : CheckWritable();
    if (s.ok()) s = CheckUnchanged();
    return s;
}

Status Vault::CheckFileUnchanged() {
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!file_) return Status::InvalidArgument("no vault is attached");
    return CheckUnchanged();
}

Status Vault::CheckLibraryWritable() const {
    if (!library_damage_.ok())
        return Status::Corruption("the file library of " + path_ + " is damaged (" +
                                  library_damage_.message() +
                                  "); its files cannot be added, removed or changed");
    return CheckWritable();
}

bool Vault::IsCut(const FileEntry& file) const {
    return !library_damage_.ok() && file.status == kFileStored && file.storedSize > 0 &&
           file.contentOffset > read_length_ - kContentAreaOffset - file.storedSize;
}

bool Vault::ProbeFile(const std::string& path, Status* why, platform::FileSystem* fs,
                      bool shared_lock) {
    std::unique_ptr<platform::File> file;
    VaultImage image;
    // Stopped between the two renames of a password change: the old vault,
    // set aside, is what the next Attach puts back.
    const std::string aside = RekeySetAsidePath(path);
    const bool set_aside = !fs->Exists(path) && fs->Exists(aside);
    Status s = fs->Open(set_aside ? aside : path, OpenMode::kRead, &file);
    if (s.ok() && shared_lock) {
        s = file->LockShared();
        if (s.IsBusy()) s = Status::Busy(path + " is in use by another program");
    }
    if (s.ok()) {
        // An interrupted save counts as undone, as the next Attach leaves it.
        std::unique_ptr<platform::File> rolled_back = RolledBackView(fs, path, file.get());
        s = ReadVault(rolled_back ? rolled_back.get() : file.get(), &image);
    }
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
    Status s = RekeyInProgress(fs_, path);
    if (!s.ok()) return Fail(s);
    // Leftovers of an interrupted password change are repaired first.
    RecoverInterruptedRekey(fs_, path);
    std::unique_ptr<platform::File> file;
    bool writable = true;
    s = OpenAndLock(fs_, path, OpenMode::kReadWrite, &file);
    if (!s.ok() && !s.IsBusy() && !s.IsNotFound()) {
        // A vault we may only read can still be recognised and opened.
        if (OpenAndLock(fs_, path, OpenMode::kRead, &file).ok()) {
            s = Status::Ok();
            writable = false;
        }
    }
    if (!s.ok()) return Fail(s);
    if (!(s = RecoverJournal(fs_, path, file.get(), writable)).ok())
        return Fail(s.IsCorruption() ? WithPrefix(path + ": ", s) : s);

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
        pages_ = std::make_unique<PageWriter>(fs_, path);
        file_writable_ = writable;
        NoteIdentity();
    }
    if (identity_.known) {
        attached_image_ = std::make_unique<VaultImage>(std::move(image));
        attached_identity_ = identity_;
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
    if (!(s = RekeyInProgress(fs_, path)).ok()) return Fail(s);

    ReleaseAll();
    std::unique_ptr<platform::File> file;
    const bool existed = fs_->Exists(path);
    if (existed) {
        // Lock before cutting, so a vault another program has open is not destroyed.
        s = OpenAndLock(fs_, path, OpenMode::kReadWrite, &file);
    } else {
        s = OpenAndLock(fs_, path, OpenMode::kCreateNew, &file);
    }
    // A journal left by a save into an earlier file of this name must never
    // be applied to the new vault.
    if (s.ok() && fs_->Exists(JournalPath(path))) s = fs_->Remove(JournalPath(path));
    if (s.ok() && existed) s = file->Truncate(0);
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
        pages_ = std::make_unique<PageWriter>(fs_, path);
        file_writable_ = true;
        NoteIdentity();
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
        std::unique_ptr<VaultImage> attached = std::move(attached_image_);
        if (attached && SameFileAsRead(IdentityOf(file_.get()), attached_identity_)) {
            image = std::move(*attached);
        } else {
            s = ReadVault(file_.get(), &image);
            if (s.ok()) NoteIdentity();
        }
    }
    if (!s.ok()) return Fail(s.IsCorruption() ? WithPrefix(path_ + ": ", s) : s);
    InstallImage(std::move(image));
    // Contents an add left past the recorded end when it was killed are
    // given back now; a failed cut only leaves them there.
    TrimContentTail();
    // The vault opened: an old copy set aside by a password change that was
    // stopped after its swap is of no use any more (and opens with the old
    // password).
    RemoveSetAside(fs_, path_);
    return Succeed();
}

void Vault::InstallImage(VaultImage&& image) {
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        header_ = image.header;
        section_ = image.has_section ? image.section : FileSectionHeader();
        written_ = WrittenSection();
    }
    library_damage_ = image.library_damage;
    read_length_ = image.length;
    groups_ = std::move(image.groups);
    entries_ = std::move(image.entries);
    files_ = std::move(image.files);
    file_index_valid_ = false;
    unsaved_.clear();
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
}

Status Vault::WriteRegions(bool index, bool section) {
    VaultHeader header = header_;
    std::vector<PageWrite> writes;
    Status s;
    if (index) {
        writes.emplace_back();
        if (!(s = BuildMainIndex(&header, groups_, entries_, &writes.back().bytes)).ok()) return s;
    }
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (!(s = BeginWrite(section)).ok()) return s;
    NoteIdentityAtExit note_identity{this};
    FileSectionHeader new_section;
    uint32_t records_crc = 0;
    int64_t cut = -1;
    if (section) {
        written_ = WrittenSection();  // known again only once this write succeeds
        int64_t size = 0;
        if (!(s = file_->Size(&size)).ok()) return s;
        if (!files_.empty() || size > kFileSectionOffset) {
            // With no record left an empty section is written first, so the
            // index and the section agree whenever a kill comes; the file
            // is then cut right after the main index.
            new_section = files_.empty() ? FileSectionHeader() : section_;
            writes.push_back({kFileSectionOffset, std::string()});
            s = BuildFileSection(&new_section, files_, &writes.back().bytes, &records_crc);
            if (!s.ok()) return s;
        }
        if (files_.empty())
            cut = static_cast<int64_t>(kHeaderSize) + header.groupBytes + header.entryBytes;
    }
    // An index saved alone: what lies past its old end is slack nothing
    // reads, so an entry appended needs no journal.
    const int64_t live_end = index && !section ? static_cast<int64_t>(kHeaderSize) +
                                                     header_.groupBytes + header_.entryBytes
                                               : INT64_MAX;
    if (!(s = pages_->Write(file_.get(), writes, live_end)).ok()) return s;
    // Replaced while the batch was written: it went into the old file.
    if (!(s = CheckStillNamed()).ok()) return s;
    if (index) header_ = header;
    if (section) {
        section_ = new_section;
        unsaved_.clear();
        if (cut >= 0) {
            // Only unused bytes go; a failed cut leaves them behind.
            if (pages_->Settle(file_.get()).ok()) file_->Truncate(cut);
        } else {
            NoteWrittenSection(records_crc);
        }
    }
    return Status::Ok();
}

Status Vault::WriteMainIndex() {
    if (defer_index_saves_) return Status::Ok();
    return WriteRegions(true, false);
}

bool Vault::SaveIndex() {
    const bool deferred = defer_index_saves_;
    defer_index_saves_ = false;
    Status s = WriteMainIndex();
    defer_index_saves_ = deferred;
    return s.ok() ? Succeed() : Fail(s);
}

Status Vault::WriteFileSection() { return WriteRegions(false, true); }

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

bool Vault::CanSaveByAppending(const std::vector<PlacementUndo>& placed) const {
    std::lock_guard<std::mutex> lock(io_mutex_);
    if (placed.empty() || !written_.known ||
        files_.size() != static_cast<size_t>(written_.count) + placed.size())
        return false;
    // The placements' records are the list's last ones, in the same order.
    auto it = files_.end();
    std::advance(it, -static_cast<std::ptrdiff_t>(placed.size()));
    for (const PlacementUndo& undo : placed) {
        if (!undo.appended || undo.added != &*it++) return false;
        if (undo.used && !EditableInPlace(undo.used)) return false;
    }
    return true;
}

Status Vault::AppendToFileSection(const std::vector<PlacementUndo>& placed) {
    std::lock_guard<std::mutex> lock(io_mutex_);
    Status s = BeginWrite(true);
    if (s.ok()) s = pages_->Settle(file_.get());
    if (!s.ok()) return s;
    NoteIdentityAtExit note_identity{this};
    std::string image;
    for (const PlacementUndo& undo : placed) AppendFileRecord(&image, *undo.added);
    const int64_t bytes = written_.bytes + static_cast<int64_t>(image.size());
    if (static_cast<int64_t>(kSectionHeaderSize) + bytes > kFileSectionRoom)
        return Status::NoSpace("the vault's file list is full");
    const uint32_t records_crc = Crc32Extend(written_.records_crc, image.data(), image.size());
    ScrambleBytes(image.data(), image.size());
    FileSectionHeader section = section_;
    section.recordCount = written_.count + static_cast<int32_t>(placed.size());
    section.recordBytes = static_cast<int32_t>(bytes);
    uint8_t header[kSectionHeaderSize];
    SealSectionHeader(&section, records_crc, header);

    // The free records whose space the contents took (one may have taken
    // several files): their changed fields, each with a reserved field
    // chosen so that its bytes keep the checksum of its bytes on disk,
    // which the first placement that used it saw.
    struct FreeEdit {
        FileEntry* record;
        int64_t at;
        std::string bytes;
    };
    std::vector<FreeEdit> edits;
    for (const PlacementUndo& undo : placed) {
        if (!undo.used) continue;
        if (std::any_of(edits.begin(), edits.end(),
                        [&](const FreeEdit& e) { return e.record == undo.used; }))
            continue;
        std::string before, after;
        AppendFileRecord(&before, undo.used_before);
        AppendFileRecord(&after, *undo.used);
        auto* bytes_after = reinterpret_cast<uint8_t*>(after.data());
        if (!Crc32Forge(bytes_after, after.size(), kFileEntryReservedAt,
                        Crc32(before.data(), before.size())))
            return Status::Corruption("cannot keep the free record's checksum");
        uint32_t reserved = 0;
        for (int k = 3; k >= 0; --k) reserved = reserved << 8 | bytes_after[kFileEntryReservedAt + k];
        undo.used->reserved = static_cast<int32_t>(reserved);
        after = after.substr(kChangedFieldsBegin, kFileEntryFixedSize - kChangedFieldsBegin);
        ScrambleBytes(after.data(), after.size());
        const int64_t edit_at = kFileSectionOffset + written_.offsets.at(undo.used) +
                                static_cast<int64_t>(kChangedFieldsBegin);
        edits.push_back({undo.used, edit_at, std::move(after)});
    }

    // The records go past the end the header on disk describes, where
    // nothing reads them; the free records' changes keep the checksum; the
    // header then takes the records in with one small write. A kill between
    // any two leaves a valid section (at worst the new contents unreferenced).
    const int64_t at = kFileSectionOffset + static_cast<int64_t>(kSectionHeaderSize) + written_.bytes;
    WrittenSection before = std::move(written_);
    written_ = WrittenSection();  // known again only once every write succeeds
    if (!(s = WriteImage(file_.get(), at, image)).ok()) return s;
    for (const FreeEdit& edit : edits)
        if (!(s = WriteImage(file_.get(), edit.at, edit.bytes)).ok()) return s;
    const std::string header_image(reinterpret_cast<const char*>(header), sizeof header);
    // (Not synced here: a job checks the vault's identity before each batch
    // and again after its sync, before any source goes.)
    if (!(s = WriteImage(file_.get(), kFileSectionOffset, header_image)).ok()) return s;
    section_ = section;
    written_ = std::move(before);
    for (const PlacementUndo& undo : placed) {
        written_.offsets.emplace(undo.added, kSectionHeaderSize + written_.bytes);
        written_.bytes += static_cast<int64_t>(undo.added->RecordBytes());
    }
    written_.count += static_cast<int32_t>(placed.size());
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
    if (s.ok()) s = pages_->Settle(file_.get());
    if (!s.ok()) return s;
    // Blocks are many; which file this is was checked when the job began
    // the file (CheckFileUnchanged) and is checked again before its record
    // is written.
    identity_.moved_by_us = true;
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
    NoteIdentity();
    replaced_ = false;
    return Status::Ok();
}

}  // namespace vault
