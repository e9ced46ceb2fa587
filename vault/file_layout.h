#pragma once

// The byte layout of a .kdx vault file, shared by the reader and the writer.
//
// A vault has three regions at fixed offsets:
//   main index    at 0:          VaultHeader (80 bytes), GroupRecords, PasswordEntries;
//                                always smaller than kFileSectionOffset
//   file section  at 1,024,000:  FileSectionHeader (24 bytes), FileEntries;
//                                at most kFileSectionRoom bytes
//   content area  at 5,120,000:  encrypted file contents at kContentAreaOffset + contentOffset
// All integers are little-endian; the two index regions are scrambled
// (ScrambleBytes) on disk and each carries a Crc32 of its bytes 4 to the end.
//
// Records in memory carry the fixed fields and own their variable fields as
// byte strings exactly as stored: GB18030 text including its NUL (an absent
// text is an empty string, stored with length 0), or cipher text. A field's
// stored length is the size of its string.

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "platform/status.h"

namespace vault {

inline constexpr int64_t kFileSectionOffset = 1024000;
inline constexpr int64_t kContentAreaOffset = 5120000;
// A main-index image must be smaller than this.
inline constexpr int64_t kMainIndexLimit = kFileSectionOffset;
// The file section (header and records) may not grow past this.
inline constexpr int64_t kFileSectionRoom = kContentAreaOffset - kFileSectionOffset;

inline constexpr size_t kHeaderSize = 80;
inline constexpr size_t kGroupFixedSize = 40;
inline constexpr size_t kEntryFixedSize = 44;
inline constexpr size_t kSectionHeaderSize = 24;
inline constexpr size_t kFileEntryFixedSize = 64;
inline constexpr size_t kTimeStampSize = 20;

inline constexpr uint32_t kMagic = 0x004B4458;  // "XDK" and a zero byte
inline constexpr int32_t kFormatVersion = 100;

// Group ids that stand for the two library roots; no record carries them.
inline constexpr int32_t kPasswordRootId = 1;
inline constexpr int32_t kFileRootId = 2;

// FileEntry::status values.
inline constexpr int32_t kFileFree = 0;
inline constexpr int32_t kFileStored = 1;

// Stored file contents move in chunks of this many plain bytes.
inline constexpr size_t kChunkSize = 16384;
// Capacity of an entry's encrypted user name or password.
inline constexpr size_t kFieldCipherCapacity = 256;
// Capacity of the header's unlock blob.
inline constexpr size_t kUnlockBlobCapacity = 32;

// Bytes a stored file of plain size `size` takes in the content area: the
// size rounded up to a multiple of 16 (the cipher's block).
inline constexpr int64_t StoredSizeOf(int64_t size) { return (size + 15) / 16 * 16; }

// "%04d-%02d-%02d %02d:%02d:%02d" and a NUL.
using TimeStamp = std::array<char, kTimeStampSize>;
// A TimeStamp holding `text` (at most 19 characters), NUL-filled.
TimeStamp MakeTimeStamp(const std::string& text);
// The text of a TimeStamp, up to its first NUL.
std::string TimeStampText(const TimeStamp& stamp);

struct VaultHeader {
    uint32_t crc = 0;
    uint32_t magic = 0;
    int32_t formatVersion = 0;
    std::array<uint8_t, 16> verifier{};
    int32_t unlockBlobLength = 0;
    std::array<uint8_t, kUnlockBlobCapacity> unlockBlob{};
    int32_t groupCount = 0;
    int32_t entryCount = 0;
    int32_t groupBytes = 0;
    int32_t entryBytes = 0;
};

struct GroupRecord {
    int32_t id = 0;
    int32_t parentId = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    TimeStamp created{};
    std::string name;

    int32_t nameLength() const { return static_cast<int32_t>(name.size()); }
    size_t RecordBytes() const { return kGroupFixedSize + name.size(); }
};

struct PasswordEntry {
    int32_t groupId = 0;
    TimeStamp created{};
    std::string title;     // plain text
    std::string userName;  // cipher text, a multiple of 16, at most 256 bytes
    std::string password;  // cipher text, a multiple of 16, at most 256 bytes
    std::string address;   // plain text
    std::string note;      // plain text

    size_t RecordBytes() const {
        return kEntryFixedSize + title.size() + userName.size() + password.size() + address.size() +
               note.size();
    }
};

struct FileSectionHeader {
    uint32_t crc = 0;
    int32_t recordCount = 0;
    int32_t recordBytes = 0;
    int32_t reserved = 0;
    int64_t contentEndOffset = 0;
};

struct FileEntry {
    int32_t groupId = 0;
    int32_t status = kFileFree;
    int64_t size = 0;           // plain size; for free space the placement figure (may be < 0)
    int64_t storedSize = 0;     // bytes occupied in the content area
    int64_t contentOffset = 0;  // relative to kContentAreaOffset
    TimeStamp modified{};
    int32_t reserved = 0;
    std::string name;   // plain text
    std::string extra;  // reserved text, written back as read

    size_t RecordBytes() const { return kFileEntryFixedSize + name.size() + extra.size(); }
};

using GroupList = std::list<GroupRecord>;
using EntryList = std::list<PasswordEntry>;
using FileList = std::list<FileEntry>;

// Fixed-field encoding of the two region headers (plain, not scrambled).
void EncodeHeader(const VaultHeader& header, uint8_t out[kHeaderSize]);
VaultHeader DecodeHeader(const uint8_t in[kHeaderSize]);
void EncodeSectionHeader(const FileSectionHeader& section, uint8_t out[kSectionHeaderSize]);
FileSectionHeader DecodeSectionHeader(const uint8_t in[kSectionHeaderSize]);

// Builds the scrambled main-index image: header, groups, entries, with the
// counts, byte totals and crc of *header refreshed from the lists. Refuses
// (NoSpace, *image untouched, *header unchanged) an image of kMainIndexLimit
// bytes or more.
platform::Status BuildMainIndex(VaultHeader* header, const GroupList& groups,
                                const EntryList& entries, std::string* image);

// Builds the scrambled file-section image from *section (reserved and
// contentEndOffset as held) and the records, refreshing its count, byte total
// and crc. Refuses (NoSpace, nothing changed) an image larger than kFileSectionRoom.
// *records_crc (optional) receives the Crc32 of the plain record bytes alone,
// from which later appends extend the checksum (SealSectionHeader).
platform::Status BuildFileSection(FileSectionHeader* section, const FileList& files,
                                  std::string* image, uint32_t* records_crc = nullptr);

// Appends the plain bytes of one file record (64 fixed bytes, name, extra).
void AppendFileRecord(std::string* out, const FileEntry& record);

// Sets section->crc for a section whose plain record bytes (recordBytes of
// them) have the Crc32 `records_crc`, and writes the scrambled 24-byte header
// to `out`. The crc is the one BuildFileSection gives for the same bytes.
void SealSectionHeader(FileSectionHeader* section, uint32_t records_crc,
                       uint8_t out[kSectionHeaderSize]);

// Parses a plain (unscrambled) main-index image whose checksum has been
// verified. Every count and length is checked against the image: records that
// run past it, negative lengths, texts without their NUL, cipher fields that
// are not a multiple of 16 or longer than 256, or byte totals that disagree
// with the records give Corruption and leave the lists in an unspecified state.
platform::Status ParseMainIndex(const uint8_t* image, size_t size, const VaultHeader& header,
                                GroupList* groups, EntryList* entries);
// The same for a plain file-section image. With `surviving`, the image is
// what is left of a section cut short (its checksum cannot be verified): the
// records wholly inside it are parsed, up to the first incomplete or unsound
// one, and no total is compared.
platform::Status ParseFileSection(const uint8_t* image, size_t size,
                                  const FileSectionHeader& section, FileList* files,
                                  bool surviving = false);

}  // namespace vault
