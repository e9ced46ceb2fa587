#include "vault/vault_reader.h"

#include <algorithm>
#include <vector>

#include "vault/checksum.h"
#include "vault/stored_text.h"

namespace vault {

using platform::Status;

namespace {

// How many cut files a damage report names.
constexpr int kNamedCutFiles = 10;

// Reads exactly `n` bytes at `offset` into *buf; a short read is Corruption.
Status ReadExactly(platform::File* file, int64_t offset, size_t n, std::vector<uint8_t>* buf,
                   const char* what) {
    buf->resize(n);
    size_t got = 0;
    Status s = file->ReadAt(offset, buf->data(), n, &got);
    if (!s.ok()) return s;
    if (got != n)
        return Status::Corruption(std::string("not a vault: the file ends inside ") + what);
    return Status::Ok();
}

Status CheckCrc(const std::vector<uint8_t>& image, uint32_t crc, const char* what) {
    if (Crc32(image.data() + 4, image.size() - 4) != crc)
        return Status::Corruption(std::string("not a vault: the ") + what +
                                  " checksum does not match");
    return Status::Ok();
}

Status ReadMainIndex(platform::File* file, VaultImage* out) {
    std::vector<uint8_t> image;
    Status s = ReadExactly(file, 0, kHeaderSize, &image, "the vault header");
    if (!s.ok()) return s;
    ScrambleBytes(image.data(), image.size());
    out->header = DecodeHeader(image.data());
    const VaultHeader& h = out->header;
    if (h.magic != kMagic) return Status::Corruption("not a vault: wrong magic");
    if (h.groupBytes < 0 || h.entryBytes < 0 ||
        static_cast<int64_t>(kHeaderSize) + h.groupBytes + h.entryBytes >= kMainIndexLimit) {
        return Status::Corruption("not a vault: impossible size of the main index");
    }
    size_t size =
        kHeaderSize + static_cast<size_t>(h.groupBytes) + static_cast<size_t>(h.entryBytes);
    if (!(s = ReadExactly(file, 0, size, &image, "the main index")).ok()) return s;
    ScrambleBytes(image.data(), image.size());
    if (!(s = CheckCrc(image, h.crc, "main index")).ok()) return s;
    s = ParseMainIndex(image.data(), image.size(), h, &out->groups, &out->entries);
    if (!s.ok()) return Status::Corruption("not a vault: " + s.message());
    return Status::Ok();
}

// The stored files whose contents reach past byte `length` of the file, as
// "; N stored files are cut: a, b, ..." (empty when none is).
std::string CutFilesText(int64_t length, const FileList& files) {
    const int64_t have = std::max<int64_t>(0, length - kContentAreaOffset);
    std::string names;
    int cut = 0;
    for (const FileEntry& f : files) {
        if (f.status != kFileStored || f.storedSize == 0 || f.contentOffset + f.storedSize <= have)
            continue;
        if (++cut <= kNamedCutFiles) {
            std::string name;
            if (!DecodeText(f.name, &name).ok() || name.empty())
                name = "(unreadable name)";
            names += (names.empty() ? "" : ", ") + name;
        }
    }
    if (cut == 0) return std::string();
    std::string what = "; " + std::to_string(cut) +
                       (cut == 1 ? " stored file is" : " stored files are") + " cut: " + names;
    if (cut > kNamedCutFiles) what += ", ...";
    return what;
}

// A file shorter than the content end its section records was cut inside
// its content area (a copy that stopped half-way, a full stick). Its records
// are sound and stay listed, so whole files can still be exported; the
// files that reach past the end are named, and the library is damaged: an
// add would fill the gap with zeros that later export as the file's bytes.
Status CheckContentArea(int64_t length, const FileSectionHeader& sec, const FileList& files) {
    if (sec.contentEndOffset <= 0 || length >= kContentAreaOffset + sec.contentEndOffset)
        return Status::Ok();
    return Status::Corruption("the file ends at byte " + std::to_string(length) +
                              ", inside the content area, which reaches " +
                              std::to_string(kContentAreaOffset + sec.contentEndOffset) +
                              CutFilesText(length, files));
}

Status ReadFileSection(platform::File* file, VaultImage* out) {
    int64_t length = 0;
    Status s = file->Size(&length);
    if (!s.ok()) return s;
    out->length = length;
    // A file that ends before the section's place has none. One that reaches
    // it had a section (no writer leaves a file of that length without one),
    // so a section cut short means a copy that stopped half-way: the vault
    // opens, its file library does not.
    if (length < kFileSectionOffset) return Status::Ok();
    const std::string cut = "the file ends at byte " + std::to_string(length) + ", inside ";
    std::vector<uint8_t> image(kSectionHeaderSize);
    size_t got = 0;
    if (!(s = file->ReadAt(kFileSectionOffset, image.data(), image.size(), &got)).ok()) return s;
    if (got < kSectionHeaderSize) {
        out->library_damage = Status::Corruption(cut + "the file section's header");
        return Status::Ok();
    }
    out->has_section = true;
    ScrambleBytes(image.data(), image.size());
    out->section = DecodeSectionHeader(image.data());
    const FileSectionHeader& sec = out->section;
    if (sec.recordBytes < 0 ||
        static_cast<int64_t>(kSectionHeaderSize) + sec.recordBytes > kFileSectionRoom) {
        return Status::Corruption("not a vault: impossible size of the file section");
    }
    size_t size = kSectionHeaderSize + static_cast<size_t>(sec.recordBytes);
    if (!(s = ReadExactly(file, kFileSectionOffset, size, &image, "the file section")).ok()) {
        if (!s.IsCorruption()) return s;
        // Cut short: the records wholly before the cut are listed (their
        // contents, past the section, are all gone but for empty files), so
        // a person learns what was lost; nothing can be written.
        out->has_section = false;
        image.resize(static_cast<size_t>(length - kFileSectionOffset));
        ScrambleBytes(image.data(), image.size());
        ParseFileSection(image.data(), image.size(), sec, &out->files, /*surviving=*/true);
        out->library_damage =
            Status::Corruption(cut + "the file section" + CutFilesText(length, out->files));
        return Status::Ok();
    }
    ScrambleBytes(image.data(), image.size());
    if (!(s = CheckCrc(image, sec.crc, "file section")).ok()) return s;
    s = ParseFileSection(image.data(), image.size(), sec, &out->files);
    if (!s.ok()) return Status::Corruption("not a vault: " + s.message());
    out->library_damage = CheckContentArea(length, sec, out->files);
    return Status::Ok();
}

}  // namespace

Status ReadVault(platform::File* file, VaultImage* out, bool* main_index_ok) {
    if (main_index_ok) *main_index_ok = false;
    Status s = ReadMainIndex(file, out);
    if (!s.ok()) return s;
    if (main_index_ok) *main_index_ok = true;
    return ReadFileSection(file, out);
}

}  // namespace vault
