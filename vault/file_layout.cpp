/*
 * Converts the vault's in-memory records to and from the little-endian byte images of the main
 * index and the file section. Building sums the record sizes and refuses an image that would
 * outgrow its region. It then appends the records after a header-sized gap, encodes the header
 * with a Crc32 and scrambles the result. Parsing works on an image that is already unscrambled: a
 * bounds-checked Reader walks the fixed parts and the length-given fields, every count and total
 * is checked against the image, and the file section's extents are checked for overlap last.
 * SealSectionHeader lets appended records extend the section checksum without rebuilding the
 * section.
 */
#include "vault/file_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "vault/checksum.h"

namespace vault {
namespace {

using platform::Status;

// Little-endian field access on byte buffers.
void Put32(uint8_t* p, uint32_t v) {
    // Byte i takes bits 8i to 8i+7, so 0x01020304 is written as the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
    uint32_t v = 0;
    // Reads from the last byte down, shifting each earlier byte in below the ones already read;
    // this is the inverse of Put32.
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
// Signed fields come back through their two's-complement pattern, so the bytes FF FF FF FF read as
// -1.
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }
int64_t GetI64(const uint8_t* p) { return static_cast<int64_t>(Get64(p)); }

void AppendBytes(std::string* out, const uint8_t* p, size_t n) {
    out->append(reinterpret_cast<const char*>(p), n);
}

void AppendGroup(std::string* out, const GroupRecord& g) {
    // The fixed part holds id, parent and the two reserved words, the 20-byte stamp at 16 and the
    // name length at 36, 40 bytes in all; the name follows as stored, NUL included.
    uint8_t fixed[kGroupFixedSize];
    Put32(fixed + 0, static_cast<uint32_t>(g.id));
    Put32(fixed + 4, static_cast<uint32_t>(g.parentId));
    Put32(fixed + 8, static_cast<uint32_t>(g.reserved1));
    Put32(fixed + 12, static_cast<uint32_t>(g.reserved2));
    std::memcpy(fixed + 16, g.created.data(), kTimeStampSize);
    Put32(fixed + 36, static_cast<uint32_t>(g.name.size()));
    AppendBytes(out, fixed, sizeof fixed);
    out->append(g.name);
}

void AppendEntry(std::string* out, const PasswordEntry& e) {
    // The five lengths at 4 to 20 come before the stamp at 24, 44 bytes in all, and the fields
    // follow in the same order as their lengths; ParseMainIndex reads them in that order.
    uint8_t fixed[kEntryFixedSize];
    Put32(fixed + 0, static_cast<uint32_t>(e.groupId));
    Put32(fixed + 4, static_cast<uint32_t>(e.title.size()));
    Put32(fixed + 8, static_cast<uint32_t>(e.userName.size()));
    Put32(fixed + 12, static_cast<uint32_t>(e.password.size()));
    Put32(fixed + 16, static_cast<uint32_t>(e.address.size()));
    Put32(fixed + 20, static_cast<uint32_t>(e.note.size()));
    std::memcpy(fixed + 24, e.created.data(), kTimeStampSize);
    AppendBytes(out, fixed, sizeof fixed);
    out->append(e.title);
    out->append(e.userName);
    out->append(e.password);
    out->append(e.address);
    out->append(e.note);
}

}  // namespace

void AppendFileRecord(std::string* out, const FileEntry& f) {
    // Offsets 0 to 31 hold group, status and the three 64-bit figures, 32 the stamp, and 52 to 63
    // the two lengths and the reserved word; name, then extra, follow.
    uint8_t fixed[kFileEntryFixedSize];
    Put32(fixed + 0, static_cast<uint32_t>(f.groupId));
    Put32(fixed + 4, static_cast<uint32_t>(f.status));
    Put64(fixed + 8, static_cast<uint64_t>(f.size));
    Put64(fixed + 16, static_cast<uint64_t>(f.storedSize));
    Put64(fixed + 24, static_cast<uint64_t>(f.contentOffset));
    std::memcpy(fixed + 32, f.modified.data(), kTimeStampSize);
    Put32(fixed + 52, static_cast<uint32_t>(f.name.size()));
    Put32(fixed + 56, static_cast<uint32_t>(f.extra.size()));
    Put32(fixed + 60, static_cast<uint32_t>(f.reserved));
    AppendBytes(out, fixed, sizeof fixed);
    out->append(f.name);
    out->append(f.extra);
}

namespace {

// Reads records out of a plain image, refusing anything that does not fit.
class Reader {
  public:
    // pos starts just past the region's header, and size bounds every read, so no field reaches
    // beyond it.
    Reader(const uint8_t* data, size_t size, size_t pos) : data_(data), size_(size), pos_(pos) {}

    size_t pos() const { return pos_; }

    // The next `n` fixed bytes, or nullptr when fewer are left.
    const uint8_t* Fixed(size_t n) {
        // The test subtracts rather than adds, so a huge n cannot wrap the sum and slip past it.
        if (size_ - pos_ < n) return nullptr;
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

    // A variable field of stored length `length` into *out. `text` fields
    // must end with their NUL.
    Status Field(int32_t length, bool text, const char* what, std::string* out) {
        // A negative stored length would become a huge size_t, so it is refused before the
        // conversion.
        if (length < 0) return Status::Corruption(std::string("negative length of ") + what);
        size_t n = static_cast<size_t>(length);
        if (size_ - pos_ < n) return Status::Corruption(std::string(what) + " runs past the image");
        // A length of 0 is an absent text and needs no NUL; any other text must end in a 0 byte.
        if (text && n > 0 && data_[pos_ + n - 1] != 0)
            return Status::Corruption(std::string(what) + " lacks its NUL");
        out->assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return Status::Ok();
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_;
};

Status CheckCipherField(const std::string& field, const char* what) {
    // Each field must be whole 16-byte cipher blocks of at most 256 bytes; an empty field passes
    // because 0 is a multiple of 16.
    if (field.size() % 16 != 0 || field.size() > kFieldCipherCapacity)
        return Status::Corruption(std::string(what) + " is not a cipher text of at most 256 bytes");
    return Status::Ok();
}

// No two records may claim the same bytes of the content area, and free
// space lies below its end: placement writes new contents into free space
// and at the end, so a claim that overlaps a stored file would overwrite it.
Status CheckExtents(const FileList& files, int64_t content_end) {
    struct Extent {
        int64_t begin, end;
        bool stored;
    };
    std::vector<Extent> extents;
    extents.reserve(files.size());
    for (const FileEntry& f : files) {
        // A free record's room is its storedSize (placement uses no more);
        // one with none claims nothing.
        if (f.storedSize <= 0) continue;
        // Stored files were already bounded in ParseFileRecord. The subtraction keeps this test in
        // range: at offset 992 with content end 1,024, a storedSize of 64 is refused.
        if (f.status != kFileStored && f.storedSize > content_end - f.contentOffset)
            return Status::Corruption("a free record runs past the end of the content area");
        extents.push_back({f.contentOffset, f.contentOffset + f.storedSize, f.status == kFileStored});
    }
    // After sorting by start, any overlap shows between neighbours, because if b starts before a
    // ends they share bytes. [0,32) and [16,48) collide, while [0,32) and [32,64) do not. The
    // first colliding pair decides the message.
    std::sort(extents.begin(), extents.end(),
              [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < extents.size(); ++i) {
        const Extent& a = extents[i - 1];
        const Extent& b = extents[i];
        if (b.begin >= a.end) continue;
        if (a.stored && b.stored) return Status::Corruption("two stored files overlap");
        if (a.stored || b.stored) return Status::Corruption("a free record overlaps a stored file");
        return Status::Corruption("two free records overlap");
    }
    return Status::Ok();
}

// Copies all 20 bytes as stored; no NUL is required.
TimeStamp StampAt(const uint8_t* p) {
    TimeStamp t;
    std::memcpy(t.data(), p, kTimeStampSize);
    return t;
}

}  // namespace

TimeStamp MakeTimeStamp(const std::string& text) {
    // At most 19 bytes go into the zeroed array, so the last byte stays NUL and longer text is cut
    // to 19 characters.
    TimeStamp t{};
    std::memcpy(t.data(), text.data(), std::min(text.size(), kTimeStampSize - 1));
    return t;
}

std::string TimeStampText(const TimeStamp& stamp) {
    // A stamp with no NUL gives all 20 bytes.
    const char* end = static_cast<const char*>(std::memchr(stamp.data(), 0, stamp.size()));
    return std::string(stamp.data(), end ? static_cast<size_t>(end - stamp.data()) : stamp.size());
}

void EncodeHeader(const VaultHeader& h, uint8_t out[kHeaderSize]) {
    // The layout is crc at 0, magic at 4, version at 8, verifier at 12 to 27, blob length at 28,
    // blob at 32 to 63, then the four counts and totals at 64 to 79, filling all 80 bytes.
    Put32(out + 0, h.crc);
    Put32(out + 4, h.magic);
    Put32(out + 8, static_cast<uint32_t>(h.formatVersion));
    std::memcpy(out + 12, h.verifier.data(), 16);
    Put32(out + 28, static_cast<uint32_t>(h.unlockBlobLength));
    std::memcpy(out + 32, h.unlockBlob.data(), kUnlockBlobCapacity);
    Put32(out + 64, static_cast<uint32_t>(h.groupCount));
    Put32(out + 68, static_cast<uint32_t>(h.entryCount));
    Put32(out + 72, static_cast<uint32_t>(h.groupBytes));
    Put32(out + 76, static_cast<uint32_t>(h.entryBytes));
}

VaultHeader DecodeHeader(const uint8_t in[kHeaderSize]) {
    VaultHeader h;
    h.crc = Get32(in + 0);
    h.magic = Get32(in + 4);
    h.formatVersion = GetI32(in + 8);
    std::memcpy(h.verifier.data(), in + 12, 16);
    h.unlockBlobLength = GetI32(in + 28);
    std::memcpy(h.unlockBlob.data(), in + 32, kUnlockBlobCapacity);
    h.groupCount = GetI32(in + 64);
    h.entryCount = GetI32(in + 68);
    h.groupBytes = GetI32(in + 72);
    h.entryBytes = GetI32(in + 76);
    return h;
}

void EncodeSectionHeader(const FileSectionHeader& s, uint8_t out[kSectionHeaderSize]) {
    // The layout is crc at 0, count at 4, byte total at 8, reserved at 12, then the 64-bit content
    // end at 16 to 23.
    Put32(out + 0, s.crc);
    Put32(out + 4, static_cast<uint32_t>(s.recordCount));
    Put32(out + 8, static_cast<uint32_t>(s.recordBytes));
    Put32(out + 12, static_cast<uint32_t>(s.reserved));
    Put64(out + 16, static_cast<uint64_t>(s.contentEndOffset));
}

FileSectionHeader DecodeSectionHeader(const uint8_t in[kSectionHeaderSize]) {
    FileSectionHeader s;
    s.crc = Get32(in + 0);
    s.recordCount = GetI32(in + 4);
    s.recordBytes = GetI32(in + 8);
    s.reserved = GetI32(in + 12);
    s.contentEndOffset = GetI64(in + 16);
    return s;
}

Status BuildMainIndex(VaultHeader* header, const GroupList& groups, const EntryList& entries,
                      std::string* image) {
    // The totals are summed in 64 bits, so the limit test runs before any narrowing to the
    // header's int32 fields.
    int64_t group_bytes = 0;
    int64_t entry_bytes = 0;
    for (const GroupRecord& g : groups) group_bytes += static_cast<int64_t>(g.RecordBytes());
    for (const PasswordEntry& e : entries) entry_bytes += static_cast<int64_t>(e.RecordBytes());
    int64_t total = static_cast<int64_t>(kHeaderSize) + group_bytes + entry_bytes;
    // The limit is exclusive: a total of exactly 1,024,000 is refused, since the file section
    // starts at that offset.
    if (total >= kMainIndexLimit) {
        return Status::NoSpace("the vault's index would take " + std::to_string(total) +
                               " bytes; it must stay below 1,024,000");
    }
    // The work is done on a copy; *header and *image are assigned only after everything has
    // succeeded.
    VaultHeader h = *header;
    h.groupCount = static_cast<int32_t>(groups.size());
    h.entryCount = static_cast<int32_t>(entries.size());
    h.groupBytes = static_cast<int32_t>(group_bytes);
    h.entryBytes = static_cast<int32_t>(entry_bytes);

    std::string out;
    out.reserve(static_cast<size_t>(total));
    // These 80 bytes are filled after the records are appended. The reserve above keeps the
    // appends from moving the buffer before the pointer is taken.
    out.resize(kHeaderSize);
    for (const GroupRecord& g : groups) AppendGroup(&out, g);
    for (const PasswordEntry& e : entries) AppendEntry(&out, e);
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    // The header is first encoded with the stale crc. The crc of bytes 4 onward, header fields
    // included, then replaces it. Scrambling comes last, so the checksum covers the plain bytes.
    EncodeHeader(h, bytes);
    h.crc = Crc32(bytes + 4, out.size() - 4);
    Put32(bytes, h.crc);
    ScrambleBytes(bytes, out.size());
    *header = h;
    *image = std::move(out);
    return Status::Ok();
}

Status BuildFileSection(FileSectionHeader* section, const FileList& files, std::string* image,
                        uint32_t* records_crc) {
    int64_t record_bytes = 0;
    for (const FileEntry& f : files) record_bytes += static_cast<int64_t>(f.RecordBytes());
    // Here the limit is inclusive: a section of exactly 4,096,000 bytes fits its room.
    int64_t total = static_cast<int64_t>(kSectionHeaderSize) + record_bytes;
    if (total > kFileSectionRoom) {
        return Status::NoSpace("the file list would take " + std::to_string(total) +
                               " bytes; it has room for 4,096,000");
    }
    FileSectionHeader s = *section;
    s.recordCount = static_cast<int32_t>(files.size());
    s.recordBytes = static_cast<int32_t>(record_bytes);

    std::string out;
    out.reserve(static_cast<size_t>(total));
    out.resize(kSectionHeaderSize);
    for (const FileEntry& f : files) AppendFileRecord(&out, f);
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    // The crc of the records alone is kept so that SealSectionHeader can join it with the header
    // bytes, and so that it can be handed back through records_crc.
    const uint32_t crc = Crc32(bytes + kSectionHeaderSize, out.size() - kSectionHeaderSize);
    SealSectionHeader(&s, crc, bytes);
    // Only the records are scrambled here; SealSectionHeader has already written the 24 header
    // bytes scrambled.
    ScrambleBytes(bytes + kSectionHeaderSize, out.size() - kSectionHeaderSize);
    *section = s;
    *image = std::move(out);
    if (records_crc) *records_crc = crc;
    return Status::Ok();
}

void SealSectionHeader(FileSectionHeader* section, uint32_t records_crc,
                       uint8_t out[kSectionHeaderSize]) {
    // The checksum covers header bytes 4 to 23, then the records.
    EncodeSectionHeader(*section, out);
    // The header bytes are encoded first so their crc can be taken. Crc32Combine joins that crc
    // with the crc of the recordBytes record bytes without reading the records again.
    section->crc = Crc32Combine(Crc32(out + 4, kSectionHeaderSize - 4), records_crc,
                                section->recordBytes);
    // The fresh crc overwrites the stale one at offset 0, and only then is the header scrambled.
    Put32(out, section->crc);
    ScrambleBytes(out, kSectionHeaderSize);
}

Status ParseMainIndex(const uint8_t* image, size_t size, const VaultHeader& header,
                      GroupList* groups, EntryList* entries) {
    // Signs are checked before these values drive the loops and the unsigned sum below.
    if (header.groupCount < 0 || header.entryCount < 0 || header.groupBytes < 0 ||
        header.entryBytes < 0) {
        return Status::Corruption("negative count or byte total in the vault header");
    }
    // The blob holds at most 32 bytes of whole cipher blocks.
    if (header.unlockBlobLength < 0 ||
        header.unlockBlobLength > static_cast<int32_t>(kUnlockBlobCapacity) ||
        header.unlockBlobLength % 16 != 0) {
        return Status::Corruption("the unlock blob length " +
                                  std::to_string(header.unlockBlobLength) +
                                  " does not fit the 32-byte blob");
    }
    // The sum is taken in 64 bits, so two totals near the int32 maximum cannot wrap it.
    uint64_t end = kHeaderSize + static_cast<uint64_t>(header.groupBytes) +
                   static_cast<uint64_t>(header.entryBytes);
    if (size < kHeaderSize || end > size)
        return Status::Corruption("the vault header describes more bytes than the index holds");
    // The reader is bounded by end rather than size, so no record can read into bytes beyond the
    // header's totals.
    Reader r(image, static_cast<size_t>(end), kHeaderSize);
    Status s;
    for (int32_t i = 0; i < header.groupCount; ++i) {
        const uint8_t* p = r.Fixed(kGroupFixedSize);
        if (!p) return Status::Corruption("group records run past the index");
        GroupRecord g;
        g.id = GetI32(p + 0);
        g.parentId = GetI32(p + 4);
        g.reserved1 = GetI32(p + 8);
        g.reserved2 = GetI32(p + 12);
        g.created = StampAt(p + 16);
        // The roots are not records; a record claiming a root's id would
        // make the tree its own ancestor.
        if (g.id == kPasswordRootId || g.id == kFileRootId)
            return Status::Corruption("a group record carries the id " + std::to_string(g.id) +
                                      " of a library root");
        if (!(s = r.Field(GetI32(p + 36), true, "group name", &g.name)).ok()) return s;
        groups->push_back(std::move(g));
    }
    // The groups must end exactly where groupBytes says, because the entries are read from that
    // point on.
    if (r.pos() != kHeaderSize + static_cast<size_t>(header.groupBytes))
        return Status::Corruption("group records disagree with the header's byte total");
    for (int32_t i = 0; i < header.entryCount; ++i) {
        const uint8_t* p = r.Fixed(kEntryFixedSize);
        if (!p) return Status::Corruption("password entries run past the index");
        PasswordEntry e;
        e.groupId = GetI32(p + 0);
        e.created = StampAt(p + 24);
        // Title, address and note are NUL-ended texts. User name and password are cipher text, so
        // they need no NUL, but they must be whole blocks of at most 256 bytes.
        if (!(s = r.Field(GetI32(p + 4), true, "entry title", &e.title)).ok() ||
            !(s = r.Field(GetI32(p + 8), false, "entry user name", &e.userName)).ok() ||
            !(s = r.Field(GetI32(p + 12), false, "entry password", &e.password)).ok() ||
            !(s = r.Field(GetI32(p + 16), true, "entry address", &e.address)).ok() ||
            !(s = r.Field(GetI32(p + 20), true, "entry note", &e.note)).ok() ||
            !(s = CheckCipherField(e.userName, "entry user name")).ok() ||
            !(s = CheckCipherField(e.password, "entry password")).ok()) {
            return s;
        }
        entries->push_back(std::move(e));
    }
    // Bytes inside the totals that no entry consumed are refused as well.
    if (r.pos() != end)
        return Status::Corruption("password entries disagree with the header's byte total");
    return Status::Ok();
}

// One file record at the reader's place, checked against the section.
static Status ParseFileRecord(Reader* r, const FileSectionHeader& section, FileEntry* out) {
    // The name and extra follow the 64 fixed bytes; the name length is at 52 and the extra length
    // at 56.
    const uint8_t* p = r->Fixed(kFileEntryFixedSize);
    if (!p) return Status::Corruption("file records run past the file section");
    FileEntry f;
    f.groupId = GetI32(p + 0);
    f.status = GetI32(p + 4);
    f.size = GetI64(p + 8);
    f.storedSize = GetI64(p + 16);
    f.contentOffset = GetI64(p + 24);
    f.modified = StampAt(p + 32);
    f.reserved = GetI32(p + 60);
    Status s;
    if (!(s = r->Field(GetI32(p + 52), true, "file name", &f.name)).ok() ||
        !(s = r->Field(GetI32(p + 56), false, "file extra field", &f.extra)).ok()) {
        return s;
    }
    // A stored file must describe a real stretch of the content area; the
    // export and re-key jobs read exactly these bytes.
    if (f.status == kFileStored &&
        (f.size < 0 || f.storedSize < 0 || f.storedSize % 16 != 0 || f.contentOffset < 0 ||
         f.contentOffset > section.contentEndOffset - f.storedSize)) {
        return Status::Corruption("a stored file's size or place is impossible");
    }
    // Contents are whole cipher blocks: the export reads exactly these.
    if (f.status == kFileStored && f.storedSize != StoredSizeOf(f.size)) {
        return Status::Corruption("a stored file's stored size " + std::to_string(f.storedSize) +
                                  " does not fit its size " + std::to_string(f.size));
    }
    // Free space lies inside the content area; placement writes new
    // contents at its offset and trimming moves the content end there.
    if (f.status != kFileStored &&
        (f.contentOffset < 0 || f.contentOffset > section.contentEndOffset)) {
        return Status::Corruption("a free record's place is outside the content area");
    }
    *out = std::move(f);
    return Status::Ok();
}

Status ParseFileSection(const uint8_t* image, size_t size, const FileSectionHeader& section,
                        FileList* files, bool surviving) {
    if (section.recordCount < 0 || section.recordBytes < 0)
        return Status::Corruption("negative count or byte total in the file section");
    // A full parse needs the image to hold the whole recorded total; a surviving parse reads only
    // as far as the bytes that are there.
    uint64_t end = kSectionHeaderSize + static_cast<uint64_t>(section.recordBytes);
    if (surviving) end = std::min<uint64_t>(end, size);
    if (size < kSectionHeaderSize || end > size)
        return Status::Corruption("the file section describes more bytes than it holds");
    // Every place in the content area must stay addressable as a file offset
    // (kContentAreaOffset + contentEndOffset may not overflow).
    if (section.contentEndOffset < 0 ||
        section.contentEndOffset > std::numeric_limits<int64_t>::max() - kContentAreaOffset)
        return Status::Corruption("impossible end of the content area");
    Reader r(image, static_cast<size_t>(end), kSectionHeaderSize);
    Status s;
    // With `surviving`, the first record that is incomplete or unsound ends
    // the list: what comes before it is what the cut left.
    for (int32_t i = 0; i < section.recordCount; ++i) {
        FileEntry f;
        // Records already pushed stay in *files in both cases.
        if (!(s = ParseFileRecord(&r, section, &f)).ok()) return surviving ? Status::Ok() : s;
        files->push_back(std::move(f));
    }
    // A section cut short is checked neither against its totals nor for overlapping extents.
    if (surviving) return Status::Ok();
    if (r.pos() != end)
        return Status::Corruption("file records disagree with the section's byte total");
    // Extents are compared only once every record is in, since an overlap always involves two
    // records.
    return CheckExtents(*files, section.contentEndOffset);
}

}  // namespace vault
