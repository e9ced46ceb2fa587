#pragma once

#include <string_view>

namespace platform {

// Whether two byte strings are equal when only the ASCII letters A-Z and a-z
// are folded; every other byte (UTF-8 or GB18030 text included) must match
// exactly. Locale-independent, so names compare the same everywhere.
inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace platform
