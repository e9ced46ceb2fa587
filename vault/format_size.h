#pragma once

#include <cstdint>
#include <string>

namespace vault {

// A byte count as the file list shows it: above 2^30 "%0.2f GB", above 2^20
// "%0.2f MB", above 1024 "%0.2f KB", otherwise (negative values included) the
// low 32 bits as "%d Byte". The boundaries fall to the smaller unit:
// 1024 is "1024 Byte", 1,048,576 is "1024.00 KB".
std::string FormatSize(int64_t n);

}  // namespace vault
