/*
 * Builds and parses the binary packets carried inside request and answer Base64. PackPacket takes
 * the CRC-32 of the plain text, seals it through a caller's callback when asked, and LayoutPacket
 * writes flags, check block and text, scrambling only the text. UnpackPacket reads the flags,
 * derives the header size from them, opens a sealed block through a callback, runs the scramble on
 * the text and then compares CRCs.
 */
#include "online/packet.h"

#include "vault/checksum.h"

namespace online {

// 0x04030201 gives the bytes 01 02 03 04.
std::string LittleEndian32(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

uint32_t ReadLittleEndian32(const char* bytes) {
    uint32_t v = 0;
    // Starts from bytes[3], so bytes[0] ends up lowest; exactly four bytes are read.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[i]);
    return v;
}

std::string LayoutPacket(uint32_t flags, std::string_view check_block, std::string_view text) {
    std::string packet = LittleEndian32(flags);
    packet.append(check_block);
    // Recording where the text begins keeps the flags and the check block out of the scramble.
    size_t text_at = packet.size();
    packet.append(text);
    if (flags & Scramble) vault::ScrambleBytes(packet.data() + text_at, text.size());
    return packet;
}

bool PackPacket(uint32_t flags, std::string_view text, const SealChecksum& seal,
                std::string* packet) {
    std::string check_block;
    // Either bit makes a CRC; when both are set, as in flags 7, the sealed block wins.
    if (flags & (Checksum | SealedChecksum)) {
        std::string crc = LittleEndian32(vault::Crc32(text.data(), text.size()));
        if (flags & SealedChecksum) {
            // Without a seal callback, packing fails rather than sending the packet unsealed.
            if (!seal || !seal(crc, &check_block)) return false;
        } else {
            check_block = crc;
        }
    }
    *packet = LayoutPacket(flags, check_block, text);
    return true;
}

bool UnpackPacket(std::string_view bytes, const OpenSealedBlock& open_sealed, uint32_t* flags,
                  std::string* text) {
    // With fewer than 4 bytes, *flags is left untouched.
    if (bytes.size() < 4) return false;
    *flags = ReadLittleEndian32(bytes.data());
    size_t header = 4;
    uint32_t expected_crc = 0;
    if (*flags & SealedChecksum) {
        // A sealed header is 4 + 128 = 132 bytes.
        header = 4 + kRsaBlockSize;
        if (bytes.size() < header) return false;
        if (!open_sealed || !open_sealed(bytes.substr(4, kRsaBlockSize), &expected_crc)) {
            return false;
        }
    } else if (*flags & Checksum) {
        // Flags plus the plain 4-byte CRC make an 8-byte header.
        header = 8;
        if (bytes.size() < header) return false;
        expected_crc = ReadLittleEndian32(bytes.data() + 4);
    }
    std::string_view rest = bytes.substr(header);
    // The zero-byte test runs on the received bytes, before the scramble is applied.
    if (rest.find('\0') != std::string_view::npos) return false;
    text->assign(rest);
    if (*flags & Scramble) vault::ScrambleBytes(text->data(), text->size());
    // With flags 1 alone, no CRC is checked at all.
    if ((*flags & (Checksum | SealedChecksum)) &&
        vault::Crc32(text->data(), text->size()) != expected_crc) {
        return false;
    }
    return true;
}

}  // namespace online
