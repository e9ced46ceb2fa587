// Feeds arbitrary bytes to the vault reader: recognition, Attach and Load
// through an in-memory file, and the record parsers directly; a loaded vault
// must write back an index that reads the same.
//
// Input: one mode byte, a 32-bit little-endian length L, L bytes for the main
// index, the rest for the file section (none when empty).
//   mode even: the bytes are the file as on disk (scrambled, with their crc);
//   mode odd:  the bytes are plain images; the target sets both crc fields
//              and scrambles them, so mutations reach the record parsers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_system.h"
#include "vault/checksum.h"
#include "vault/file_layout.h"
#include "vault/format_size.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

namespace {

using platform::Status;

// A read-only file holding `main` at 0 and `section` at 1,024,000, zeros between.
// The one path the in-memory file system holds.
const std::string kVaultPath = "fuzz.kdx";

class MemoryFile : public platform::File {
  public:
    MemoryFile(const std::string* main, const std::string* section)
        : main_(main), section_(section) {}

    Status Read(void* buf, size_t n, size_t* got) override {
        Status s = ReadAt(pos_, buf, n, got);
        pos_ += static_cast<int64_t>(*got);
        return s;
    }
    Status Write(const void*, size_t) override { return Status::IOError("read-only"); }
    Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) override {
        int64_t size = End();
        *got = 0;
        if (offset >= size) return Status::Ok();
        size_t len = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size - offset));
        auto* out = static_cast<char*>(buf);
        std::memset(out, 0, len);
        Copy(*main_, 0, offset, out, len);
        Copy(*section_, vault::kFileSectionOffset, offset, out, len);
        *got = len;
        return Status::Ok();
    }
    Status WriteAt(int64_t, const void*, size_t) override { return Status::IOError("read-only"); }
    Status Seek(int64_t offset) override {
        pos_ = offset;
        return Status::Ok();
    }
    Status Size(int64_t* size) override {
        *size = End();
        return Status::Ok();
    }
    Status Truncate(int64_t) override { return Status::IOError("read-only"); }
    Status Allocate(int64_t, int64_t) override { return Status::IOError("read-only"); }
    Status Sync() override { return Status::Ok(); }
    Status LockExclusive() override { return Status::Ok(); }
    Status SetTimes(const struct timespec&, const struct timespec&) override {
        return Status::IOError("read-only");
    }

  private:
    int64_t End() const {
        return section_->empty()
                   ? static_cast<int64_t>(main_->size())
                   : vault::kFileSectionOffset + static_cast<int64_t>(section_->size());
    }
    static void Copy(const std::string& part, int64_t at, int64_t offset, char* out, size_t len) {
        int64_t from = std::max(at, offset);
        int64_t to =
            std::min(at + static_cast<int64_t>(part.size()), offset + static_cast<int64_t>(len));
        if (from < to)
            std::memcpy(out + (from - offset), part.data() + (from - at),
                        static_cast<size_t>(to - from));
    }

    const std::string* main_;
    const std::string* section_;
    int64_t pos_ = 0;
};

// A file system that holds one read-only file, the vault image; every other
// path is absent and every change is refused.
class MemoryFs : public platform::FileSystem {
  public:
    MemoryFs(const std::string* main, const std::string* section)
        : main_(main), section_(section) {}
    Status Open(const std::string& path, platform::OpenMode mode,
                std::unique_ptr<platform::File>* file, bool) override {
        if (!IsVault(path)) return Status::NotFound(path + ": no such file");
        if (mode != platform::OpenMode::kRead && mode != platform::OpenMode::kReadWrite)
            return Status::IOError("read-only");
        *file = std::make_unique<MemoryFile>(main_, section_);
        return Status::Ok();
    }
    Status Stat(const std::string& path, platform::FileInfo* info) override {
        if (!IsVault(path)) return Status::NotFound(path + ": no such file");
        std::unique_ptr<platform::File> f = std::make_unique<MemoryFile>(main_, section_);
        info->is_regular = true;
        return f->Size(&info->size);
    }
    bool Exists(const std::string& path) override { return IsVault(path); }
    Status Rename(const std::string&, const std::string&) override { return ReadOnly(); }
    Status Remove(const std::string&) override { return ReadOnly(); }
    Status SyncDirectory(const std::string&) override { return Status::Ok(); }
    Status MakeDirectory(const std::string&, unsigned) override { return ReadOnly(); }
    Status MakeTempDirectory(const std::string&, const std::string&, std::string*) override {
        return ReadOnly();
    }
    Status ListDirectory(const std::string&, std::vector<std::string>*) override {
        return ReadOnly();
    }
    Status FreeSpace(const std::string&, int64_t* bytes) override {
        *bytes = 0;
        return Status::Ok();
    }
    bool IsWritableDirectory(const std::string&) override { return false; }

  private:
    static bool IsVault(const std::string& path) { return path == kVaultPath; }
    static Status ReadOnly() { return Status::IOError("read-only"); }

    const std::string* main_;
    const std::string* section_;
};

uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// Sets the crc of a plain image over the length its header declares, then scrambles it.
void Seal(std::string* image, size_t declared) {
    if (image->size() < 4) return;
    size_t n = std::min(declared, image->size());
    uint32_t crc = n > 4 ? vault::Crc32(image->data() + 4, n - 4) : 0;
    for (int i = 0; i < 4; ++i) (*image)[i] = static_cast<char>(crc >> (8 * i));
    vault::ScrambleBytes(image->data(), image->size());
}

void Check(bool ok) {
    if (!ok) std::abort();
}

// A loaded vault's index, written and read again, gives the same records.
void RoundTrip(const vault::Vault& v) {
    vault::VaultHeader header = v.header();
    std::string image;
    if (!vault::BuildMainIndex(&header, v.groups(), v.entries(), &image).ok()) return;
    vault::ScrambleBytes(image.data(), image.size());
    vault::GroupList groups;
    vault::EntryList entries;
    Check(vault::ParseMainIndex(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                                header, &groups, &entries)
              .ok());
    Check(groups.size() == v.groups().size() && entries.size() == v.entries().size());
    auto g = groups.begin();
    for (const vault::GroupRecord& r : v.groups()) Check((g++)->name == r.name);
    auto e = entries.begin();
    for (const vault::PasswordEntry& r : v.entries()) {
        Check(e->userName == r.userName && e->note == r.note);
        ++e;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const bool plain = data[0] & 1;
    uint32_t main_len = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
                        static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
    const char* rest = reinterpret_cast<const char*>(data + 5);
    size_t rest_len = size - 5;
    main_len = static_cast<uint32_t>(std::min<size_t>(main_len, rest_len));
    std::string main(rest, main_len);
    std::string section(rest + main_len, rest_len - main_len);
    if (section.size() > static_cast<size_t>(vault::kFileSectionRoom)) return 0;

    if (plain) {
        // The parsers on their own, without the checksum in the way.
        if (main.size() >= vault::kHeaderSize) {
            vault::VaultHeader h =
                vault::DecodeHeader(reinterpret_cast<const uint8_t*>(main.data()));
            vault::GroupList groups;
            vault::EntryList entries;
            vault::ParseMainIndex(reinterpret_cast<const uint8_t*>(main.data()), main.size(), h,
                                  &groups, &entries);
        }
        if (section.size() >= vault::kSectionHeaderSize) {
            vault::FileSectionHeader s =
                vault::DecodeSectionHeader(reinterpret_cast<const uint8_t*>(section.data()));
            vault::FileList files;
            vault::ParseFileSection(reinterpret_cast<const uint8_t*>(section.data()),
                                    section.size(), s, &files);
        }
        if (main.size() >= vault::kHeaderSize)
            Seal(&main, vault::kHeaderSize + Get32(main, 72) + Get32(main, 76));
        if (section.size() >= vault::kSectionHeaderSize)
            Seal(&section, vault::kSectionHeaderSize + Get32(section, 8));
    }

    MemoryFs fs(&main, &section);
    platform::Status why;
    const bool probed = vault::Vault::ProbeFile(kVaultPath, &why, &fs);
    vault::Vault v(&fs);
    const bool attached = v.Attach(kVaultPath);
    Check(probed == attached);
    if (!attached || !v.Load()) return 0;

    std::string text;
    for (const vault::GroupRecord& g : v.groups()) vault::DecodeText(g.name, &text);
    for (const vault::PasswordEntry& e : v.entries()) {
        v.DecryptField(e.userName, &text);
        v.DecryptField(e.password, &text);
        vault::DecodeText(e.title, &text);
    }
    for (const vault::FileEntry& f : v.files()) {
        vault::FormatSize(f.size);
        vault::DecodeText(f.name, &text);
    }
    v.ChoosePlace(100);
    RoundTrip(v);
    return 0;
}
