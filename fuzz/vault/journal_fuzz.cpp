// Feeds arbitrary bytes as the rollback journal beside a small vault held in
// memory: recognition through the rolled-back view, then the rollback at
// attach, must neither crash nor grow the vault past the journal's reach.
//
// Input: the journal file's bytes. The in-memory vault reports device 0 and
// inode 0, so a journal naming those applies to it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "vault/file_layout.h"
#include "vault/journal.h"
#include "vault/vault_reader.h"

namespace {

using platform::Status;

// A file this large or larger is refused, as a disk would run full.
constexpr int64_t kMaxFile = 8 << 20;
// The vault's only path. The journal lives at JournalPath of it in the same map.
const std::string kVaultPath = "fuzz.kdx";

// Reads and writes go straight into the string held by the file system's map. The vault and
// journal contents seen through the file system change at once.
class MemoryFile : public platform::File {
  public:
    explicit MemoryFile(std::string* data) : data_(data) {}
    // Advances by the bytes read. ReadAt sets *got to 0 first, so a failed read leaves the
    // position unchanged.
    Status Read(void* buf, size_t n, size_t* got) override {
        Status s = ReadAt(pos_, buf, n, got);
        pos_ += static_cast<int64_t>(*got);
        return s;
    }
    Status Write(const void* buf, size_t n) override {
        Status s = WriteAt(pos_, buf, n);
        if (s.ok()) pos_ += static_cast<int64_t>(n);
        return s;
    }
    Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) override {
        *got = 0;
        if (offset < 0) return Status::InvalidArgument("negative offset");
        // At or past the end, a read succeeds with zero bytes, which callers see as end of file.
        if (offset >= static_cast<int64_t>(data_->size())) return Status::Ok();
        *got = std::min(n, data_->size() - static_cast<size_t>(offset));
        data_->copy(static_cast<char*>(buf), *got, static_cast<size_t>(offset));
        return Status::Ok();
    }
    Status WriteAt(int64_t offset, const void* buf, size_t n) override {
        // Writes ending past kMaxFile fail as a full disk would. With kMaxFile = 8,388,608, 10
        // bytes at offset 8,388,600 would end at 8,388,610 and are refused. This caps how far a
        // journal can grow the vault.
        if (offset < 0 || offset + static_cast<int64_t>(n) > kMaxFile)
            return Status::NoSpace("full");
        // A write past the end first extends the string with zero bytes. Any gap between the old
        // end and offset then reads as zeros.
        if (data_->size() < static_cast<size_t>(offset) + n)
            data_->resize(static_cast<size_t>(offset) + n);
        data_->replace(static_cast<size_t>(offset), n, static_cast<const char*>(buf), n);
        return Status::Ok();
    }
    // Any offset is taken here; ReadAt rejects a negative one and WriteAt refuses it.
    Status Seek(int64_t offset) override {
        pos_ = offset;
        return Status::Ok();
    }
    Status Size(int64_t* size) override {
        *size = static_cast<int64_t>(data_->size());
        return Status::Ok();
    }
    // Growing is allowed and fills with zeros, up to the same kMaxFile cap as writes.
    Status Truncate(int64_t length) override {
        if (length < 0 || length > kMaxFile) return Status::NoSpace("full");
        data_->resize(static_cast<size_t>(length));
        return Status::Ok();
    }
    // Nothing outlives the process, so allocation, syncing, locking and times succeed without
    // effect.
    Status Allocate(int64_t, int64_t) override { return Status::Ok(); }
    Status Sync() override { return Status::Ok(); }
    Status LockExclusive() override { return Status::Ok(); }
    Status SetTimes(const struct timespec&, const struct timespec&) override {
        return Status::Ok();
    }

  private:
    std::string* data_;
    int64_t pos_ = 0;
};

class MemoryFileSystem : public platform::FileSystem {
  public:
    // Path to contents. The test fills entries directly before opening.
    std::map<std::string, std::string> files;

    Status Open(const std::string& path, platform::OpenMode mode,
                std::unique_ptr<platform::File>* file, bool) override {
        auto it = files.find(path);
        if (it == files.end()) {
            // A missing file cannot be read or updated; other modes create it empty.
            if (mode == platform::OpenMode::kRead || mode == platform::OpenMode::kReadWrite)
                return Status::NotFound(path);
            it = files.emplace(path, std::string()).first;
        }
        // kCreate empties an existing file as well.
        if (mode == platform::OpenMode::kCreate) it->second.clear();
        *file = std::make_unique<MemoryFile>(&it->second);
        return Status::Ok();
    }
    Status Stat(const std::string& path, platform::FileInfo* info) override {
        auto it = files.find(path);
        if (it == files.end()) return Status::NotFound(path);
        *info = platform::FileInfo();
        info->size = static_cast<int64_t>(it->second.size());
        info->is_regular = true;
        return Status::Ok();
    }
    bool Exists(const std::string& path) override { return files.count(path) > 0; }
    Status Rename(const std::string& from, const std::string& to) override {
        auto it = files.find(from);
        if (it == files.end()) return Status::NotFound(from);
        files[to] = it->second;
        files.erase(from);
        return Status::Ok();
    }
    Status Remove(const std::string& path) override {
        return files.erase(path) ? Status::Ok() : Status::NotFound(path);
    }
    Status SyncDirectory(const std::string&) override { return Status::Ok(); }
    Status MakeDirectory(const std::string&, unsigned) override { return Status::Ok(); }
    // Directory creation and listing always fail, so code needing them sees an IOError.
    Status MakeTempDirectory(const std::string&, const std::string&, std::string*) override {
        return Status::IOError("not here");
    }
    Status ListDirectory(const std::string&, std::vector<std::string>*) override {
        return Status::IOError("not here");
    }
    Status FreeSpace(const std::string&, int64_t* bytes) override {
        *bytes = kMaxFile;
        return Status::Ok();
    }
    bool IsWritableDirectory(const std::string&) override { return true; }
};

// A vault with no group, entry or file: its 80-byte main index.
std::string EmptyVault() {
    vault::VaultHeader header;
    header.magic = vault::kMagic;
    header.formatVersion = vault::kFormatVersion;
    std::string image;
    // BuildMainIndex fills the rest of the header and writes the image from empty group and entry
    // lists.
    vault::BuildMainIndex(&header, vault::GroupList(), vault::EntryList(), &image);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and reused. Each run copies it into a fresh file system, so writes from one run
    // never reach the next.
    static const std::string vault_image = EmptyVault();
    MemoryFileSystem fs;
    fs.files[kVaultPath] = vault_image;
    // The fuzz input is the journal verbatim.
    fs.files[vault::JournalPath(kVaultPath)] =
        std::string(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<platform::File> file;
    // The vault was just stored, so a failed open is a fault in this harness, not in the code
    // under test.
    if (!fs.Open(kVaultPath, platform::OpenMode::kReadWrite, &file, false).ok()) abort();

    vault::VaultImage image;
    // The read through the rolled-back view is only exercised; its result and status are ignored.
    if (std::unique_ptr<platform::File> view = vault::RolledBackView(&fs, kVaultPath, file.get()))
        vault::ReadVault(view.get(), &image);
    // With writable true, recovery may write into the vault's string; its result is ignored.
    vault::RecoverJournal(&fs, kVaultPath, file.get(), /*writable=*/true);
    vault::VaultImage after;
    // Rereads the vault after any rollback. Every write stays within kMaxFile bytes.
    vault::ReadVault(file.get(), &after);
    return 0;
}
