/*
 * Picks the largest unit the count exceeds and prints the count divided by that unit with two
 * decimals, or the plain count below 1025.
 */
#include "vault/format_size.h"

#include <cstdio>

namespace vault {

std::string FormatSize(int64_t n) {
    char text[50];
    const double d = static_cast<double>(n);
    if (n > (int64_t{1} << 30)) {
        std::snprintf(text, sizeof text, "%0.2f GB", d / (1 << 30));
    } else if (n > (int64_t{1} << 20)) {
        std::snprintf(text, sizeof text, "%0.2f MB", d / (1 << 20));
    } else if (n > 1024) {
        // Dividing in double keeps the fraction: 1,536 bytes gives 1536 / 1024 = 1.5, printed
        // "1.50 KB".
        std::snprintf(text, sizeof text, "%0.2f KB", d / 1024);
    } else {
        std::snprintf(text, sizeof text, "%d Byte", static_cast<int32_t>(static_cast<uint32_t>(n)));
    }
    return text;
}

}  // namespace vault
