/*
 * Makes sort keys and case-folded copies of UTF-8 text; CollationKey lowercases code points, then
 * transforms them with the user's collation locale.
 */
#include "kit/text_order.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <cstdint>

#include "platform/case_fold.h"

namespace DuiLib {
namespace {

// The user's collation, read once from the environment.
locale_t CollationLocale() {
    // Made once, on first use; "" takes the locale from the environment, and when neither it nor
    // C.UTF-8 exists the result is null and keys keep code-point order.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

}  // namespace

std::string FoldCase(std::string_view utf8) { return platform::FoldCase(utf8); }

std::string CollationKey(std::string_view utf8) {
    std::wstring w = platform::LowerCaseCodePoints(utf8);
    locale_t loc = CollationLocale();
    std::wstring key;
    if (loc) {
        size_t n = wcsxfrm_l(nullptr, w.c_str(), 0, loc);
        if (n != static_cast<size_t>(-1)) {
            // The second call needs room for the terminating null; the key is then cut back to n
            // characters.
            key.resize(n + 1);
            wcsxfrm_l(key.data(), w.c_str(), n + 1, loc);
            key.resize(n);
        } else {
            key = w;
        }
    } else {
        key = w;
    }
    // Big-endian bytes, so byte order is the order of the wide characters.
    std::string out;
    out.reserve(key.size() * 4);
    for (wchar_t c : key) {
        auto u = static_cast<uint32_t>(c);
        // Each character becomes four bytes, most significant first: U+00E9 gives 00 00 00 E9.
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
    return out;
}

}  // namespace DuiLib
