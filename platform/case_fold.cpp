/*
 * Lower-cases UTF-8 text by decoding it to code points, mapping each one and encoding the result
 * back. ASCII is mapped by hand. Other code points go through towlower_l with a C.UTF-8
 * character-type locale made on first use and kept for the process; when that locale cannot be
 * made, they stay unchanged. FoldCase skips decoding when every byte is below 0x80.
 */
#include "platform/case_fold.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <cstdint>

namespace platform {
namespace {

// Code points of a UTF-8 text; anything malformed becomes U+FFFD.
std::wstring Decode(std::string_view s) {
    std::wstring out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the count of continuation bytes: 110xxxxx one, 1110xxxx
        // two, 11110xxx three. A stray continuation byte, or 0xF8 and above, gives -1, which marks
        // it malformed.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        wchar_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The whole sequence must fit in the bytes that remain: a lone 0xE4 as the last byte fails
        // here and yields one U+FFFD.
        bool ok = extra >= 0 && i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so decoding starts again at the next byte; the
            // continuation bytes of a broken sequence then each become their own U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

void Encode(wchar_t cp, std::string* out) {
    auto u = static_cast<uint32_t>(cp);
    if (u < 0x80) {
        out->push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (u >> 6)));
        out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (u >> 12)));
        out->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (u >> 18)));
        out->push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

// Unicode case mapping does not depend on the user's language here, so one
// UTF-8 character-type locale serves every user.
locale_t CaseLocale() {
    // The static is initialised once even with concurrent callers. A null result is kept as well,
    // which makes Lower leave non-ASCII code points unchanged.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

wchar_t Lower(wchar_t c) {
    if (c < 0x80) return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c;
    locale_t loc = CaseLocale();
    return loc ? static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc)) : c;
}

std::wstring LowerAll(std::string_view utf8) {
    std::wstring w = Decode(utf8);
    for (wchar_t& c : w) c = Lower(c);
    return w;
}

}  // namespace

std::wstring LowerCaseCodePoints(std::string_view utf8) { return LowerAll(utf8); }

std::string FoldCase(std::string_view utf8) {
    bool ascii = true;
    // Checking every byte first lets pure ASCII text be folded byte for byte without decoding;
    // invalid bytes can only occur on the other path.
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string out;
    out.reserve(utf8.size());
    if (ascii) {
        for (char c : utf8) out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
        return out;
    }
    for (wchar_t c : LowerAll(utf8)) Encode(c, &out);
    return out;
}

}  // namespace platform
