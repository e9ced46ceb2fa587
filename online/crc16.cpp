/*
 * Computes a 16-bit CRC a byte at a time from a 256-entry table built at compile time. Each table
 * entry holds the remainder of its index, placed in the high byte, after eight shift-and-xor
 * steps.
 */
#include "online/crc16.h"

#include <array>

namespace online {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        // The high byte XORed with the next input byte selects a precomputed remainder, and
        // shifting left by 8 drops that high byte; empty input returns 0.
        crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ p[i]) & 0xFF]);
    }
    return crc;
}

}  // namespace online
