#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace online {

// The bits of a packet's flags word; the same bits are used by requests and
// answers. The programs send 1 (Scramble) and 7 (all three).
enum RequestFlags : uint32_t {
    Scramble = 1,        // every text byte passed through the byte scramble
    Checksum = 2,        // the packet carries the CRC-32 of the text
    SealedChecksum = 4,  // the CRC-32 of the text is inside an RSA block
};

// Size of the RSA block of a sealed packet: the 1024-bit service key.
constexpr size_t kRsaBlockSize = 128;

// A packet, inside the Base64 text of a request or an answer:
//   flags (32-bit little-endian)
//   then the RSA block (SealedChecksum), or else the 4-byte little-endian
//   CRC-32 of the text (Checksum alone), or nothing
//   then the text bytes, scrambled when Scramble is set; no terminating zero.
// The CRC is always that of the plain text.

// The 4 little-endian bytes of `value`, and back.
std::string LittleEndian32(uint32_t value);
uint32_t ReadLittleEndian32(const char* bytes);

// Lays out a packet from its flags, its check block (the RSA block, the
// 4-byte CRC, or empty; chosen by the caller to match `flags`) and the plain
// text, which is scrambled here when `flags` has Scramble.
std::string LayoutPacket(uint32_t flags, std::string_view check_block, std::string_view text);

// Seals the 4 CRC bytes of a packet into its RSA block (encrypts them for a
// request, signs them for an answer). Returns false when RSA fails.
using SealChecksum = std::function<bool(std::string_view crc_bytes, std::string* block)>;

// Packs `text` as `flags` ask: computes the CRC for Checksum or
// SealedChecksum, seals it with `seal` for SealedChecksum, and lays the
// packet out. False when sealing fails.
bool PackPacket(uint32_t flags, std::string_view text, const SealChecksum& seal,
                std::string* packet);

// Opens the RSA block of a sealed packet: given its 128 bytes, stores the CRC
// it carries. Returns false when the block does not open.
using OpenSealedBlock = std::function<bool(std::string_view block, uint32_t* crc)>;

// Unpacks a decoded packet: reads its flags, its check block, its text
// (unscrambled when needed) and verifies the CRC. Fails, leaving *flags set
// when at least 4 bytes were given, when the packet is shorter than its
// header, the sealed block does not open, the text holds a zero byte, or the
// CRC does not match.
bool UnpackPacket(std::string_view bytes, const OpenSealedBlock& open_sealed, uint32_t* flags,
                  std::string* text);

}  // namespace online
