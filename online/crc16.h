#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace online {

// CRC-16/XMODEM: polynomial 0x1021, most significant bit first, initial value
// 0, no final complement. Crc16("123456789") == 0x31C3.
uint16_t Crc16(const void* data, size_t length);
inline uint16_t Crc16(std::string_view text) { return Crc16(text.data(), text.size()); }

}  // namespace online
