/*
 * Builds the plain bytes of a small vault by hand and seals them into a vault file. Bytes appends
 * little-endian integers, raw strings and 20-byte stamps. MakeFixture uses it for a header, two
 * group records, one entry whose user name is AES-encrypted under the MD5 of kFixturePassword, and
 * a file section with two file records. Finish writes each image's CRC, scrambles the image and
 * places it at a fixed offset; OpenSSL and zlib supply the reference AES, MD5 and CRC.
 */
#include "fixture_vault.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vault_test {

Bytes& Bytes::u32(uint32_t v) {
    // Low byte first: u32(0x01020304) appends 04 03 02 01.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
}

Bytes& Bytes::u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
}

Bytes& Bytes::raw(const std::string& s) {
    data += s;
    return *this;
}

Bytes& Bytes::stamp(const std::string& text) {
    std::string s = text;
    // The text is cut, or padded with NUL, to exactly 20 bytes; the 19-character stamps used here
    // get one NUL.
    s.resize(20, '\0');
    data += s;
    return *this;
}

std::string AesBlock(const std::string& key16, const std::string& block16) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    unsigned char out[32];
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(key16.data()), nullptr);
    // With padding off, one 16-byte input gives exactly one 16-byte block.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out, &n, reinterpret_cast<const unsigned char*>(block16.data()), 16);
    EVP_CIPHER_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(out), 16);
}

std::string Md5Of(const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out, &n, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char*>(out), n);
}

void Scramble(std::string* s) {
    for (char& c : *s) {
        auto b = static_cast<unsigned char>(c);
        // Swaps the two nibbles and flips every bit, keeping 8 bits: 0x12 becomes 0x21, then 0xDE.
        // Doing it twice restores the byte.
        c = static_cast<char>(static_cast<unsigned char>(~((b << 4) | (b >> 4))));
    }
}

uint32_t ZlibCrc(const std::string& s, size_t from) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()) + from,
                                       static_cast<uInt>(s.size() - from)));
}

FixtureVault MakeFixture() {
    const std::string key = Md5Of(kFixturePassword);

    Bytes groups;
    groups.u32(10)
        .u32(1)
        .u32(0)
        .u32(0)
        .stamp("2024-01-02 03:04:05")
        .u32(5)
        .raw(std::string("\xCD\xF8\xD5\xBE", 4) + '\0');  // "网站" in GB18030
    groups.u32(500)
        .u32(10)
        .u32(7)
        .u32(8)
        .stamp("2024-01-02 03:04:06")
        .u32(5)
        .raw(std::string("deep") + '\0');

    // "alice" and its NUL are 6 bytes; ten bytes of value 10 fill one 16-byte AES block, the
    // count-valued padding the cipher tests expect.
    std::string user_plain = std::string("alice") + '\0';
    user_plain.append(10, '\x0a');
    Bytes entries;
    entries.u32(10).u32(5).u32(16).u32(0).u32(15).u32(0).stamp("2024-01-02 03:04:07");
    entries.raw(std::string("mail") + '\0')
        .raw(AesBlock(key, user_plain))
        .raw(std::string("https://x.test") + '\0');

    Bytes header;
    header.u32(0).raw(std::string("XDK") + '\0').u32(100).raw(Md5Of(key)).u32(0);
    header.raw(std::string(32, '\0'));
    // The header fields before this add up to 72 bytes, so the groups' byte count sits at 72 and
    // the entries' at 76, where Finish reads them.
    header.u32(2).u32(1).u32(static_cast<uint32_t>(groups.data.size()));
    header.u32(static_cast<uint32_t>(entries.data.size()));

    Bytes files;
    files.u32(2).u32(1).u64(20).u64(32).u64(0).stamp("2023-05-06 07:08:09").u32(6).u32(0).u32(0);
    files.raw(std::string("a.txt") + '\0');
    files.u32(2).u32(0).u64(32).u64(32).u64(32).stamp("2023-05-06 07:08:10").u32(6).u32(0).u32(99);
    files.raw(std::string("b.bin") + '\0');

    Bytes section;
    // Five fields, 24 bytes; the third, at offset 8, holds the byte count of the file records.
    section.u32(0).u32(2).u32(static_cast<uint32_t>(files.data.size())).u32(0).u64(64);

    FixtureVault v;
    v.main_index = header.data + groups.data + entries.data;
    v.section = section.data + files.data;
    v.content_end = 64;
    return v;
}

namespace {

uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// The checksum covers bytes 4 up to the length the image's header declares
// (as a writer computes it), so lying byte totals still carry a matching crc.
std::string Sealed(std::string image, size_t declared, bool fix_crc) {
    // The declared length is clamped to the image. The CRC starts after its own 4-byte field,
    // which it fills little-endian before scrambling.
    if (fix_crc) {
        uint32_t crc = ZlibCrc(image.substr(0, std::min(declared, image.size())), 4);
        for (int i = 0; i < 4; ++i) image[i] = static_cast<char>(crc >> (8 * i));
    }
    Scramble(&image);
    return image;
}

}  // namespace

std::string FixtureVault::Finish(bool fix_main_crc, bool fix_section_crc) const {
    std::string file =
        Sealed(main_index, 80 + Get32(main_index, 72) + Get32(main_index, 76), fix_main_crc);
    if (section.empty()) return file;
    // Zeros pad up to the section's offset and then up to 5,120,000, after which content_end bytes
    // of 0xAB follow.
    file.resize(1024000, '\0');
    file += Sealed(section, 24 + Get32(section, 8), fix_section_crc);
    file.resize(5120000, '\0');
    file.append(static_cast<size_t>(content_end), '\xAB');
    return file;
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace vault_test
