#pragma once

// A vault written byte by byte from the layout tables, independent of the
// reader and writer under test: little-endian fields appended by hand, CRC
// from zlib, scrambling and AES from their definitions.

#include <cstdint>
#include <string>

namespace vault_test {

// Appends little-endian integers and raw bytes.
struct Bytes {
    std::string data;
    Bytes& u32(uint32_t v);
    Bytes& u64(uint64_t v);
    Bytes& raw(const std::string& s);
    // A 20-byte time stamp.
    Bytes& stamp(const std::string& text);
};

// The plain images of a small vault: a header with two groups (ids 10 and
// 500) and one entry; a file section with a stored file and a free record.
struct FixtureVault {
    std::string main_index;  // plain, crc field filled by Finish
    std::string section;     // plain, empty for a vault without file section
    int64_t content_end = 0;

    // The vault file: both images get their crc (unless told not to),
    // are scrambled and placed at 0 and 1,024,000; the content area is filled
    // with `content_end` bytes of 0xAB.
    std::string Finish(bool fix_main_crc = true, bool fix_section_crc = true) const;
};

// The user name of the fixture's entry is "alice", encrypted with the key of
// this password.
inline constexpr const char* kFixturePassword = "secret-pass";

FixtureVault MakeFixture();
// Offsets of fields in the plain images of MakeFixture.
inline constexpr size_t kFirstGroupAt = 80;

// AES-128 of one 16-byte block (the test's own EVP call, ECB, no padding).
std::string AesBlock(const std::string& key16, const std::string& block16);
std::string Md5Of(const std::string& data);
void Scramble(std::string* s);
uint32_t ZlibCrc(const std::string& s, size_t from);
// Writes `data` to `path`.
void WriteFile(const std::string& path, const std::string& data);
std::string ReadFile(const std::string& path);

}  // namespace vault_test
