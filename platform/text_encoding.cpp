#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <string_view>

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One converter per direction and thread, opened on first use and kept:
// opening one costs far more than converting a short text, and lists of
// thousands of texts are converted at once.
iconv_t Converter(const char* to, const char* from) {
    struct Cache {
        iconv_t toGb = kNoConverter, toUtf8 = kNoConverter;
        ~Cache() {
            if (toGb != kNoConverter) ::iconv_close(toGb);
            if (toUtf8 != kNoConverter) ::iconv_close(toUtf8);
        }
    };
    thread_local Cache cache;
    const bool gb = std::string_view(to) == "GB18030";
    iconv_t& cd = gb ? cache.toGb : cache.toUtf8;
    if (cd == kNoConverter) cd = ::iconv_open(to, from);
    return cd;
}

bool Convert(const char* to, const char* from, std::string_view in, std::string* out) {
    out->clear();
    if (in.empty()) return true;
    // ASCII is the same in both encodings; most texts are, and lists of
    // thousands of entries are decoded at once.
    bool ascii = true;
    for (char c : in) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        out->assign(in);
        return true;
    }
    iconv_t cd = Converter(to, from);
    if (cd == kNoConverter) return false;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string result(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = result.data();
    size_t dst_left = result.size();
    bool ok = true;
    while (src_left > 0) {
        if (::iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                size_t used = result.size() - dst_left;
                result.resize(result.size() * 2);
                dst = result.data() + used;
                dst_left = result.size() - used;
                continue;
            }
            ok = false;  // EILSEQ or EINVAL: not convertible, or cut off
            break;
        }
    }
    if (ok && ::iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) ok = false;
    if (!ok) return false;
    result.resize(result.size() - dst_left);
    *out = std::move(result);
    return true;
}

}  // namespace

bool Utf8ToGb18030(std::string_view utf8, std::string* out) {
    return Convert("GB18030", "UTF-8", utf8, out);
}

bool Gb18030ToUtf8(std::string_view gb, std::string* out) {
    return Convert("UTF-8", "GB18030", gb, out);
}

size_t Utf8SequenceLength(std::string_view s) {
    if (s.empty()) return 0;
    auto byte = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
    auto cont = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    unsigned char b = byte(0);
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (b == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
        if (b == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (b == 0xF0 && byte(1) < 0x90) return 0;   // overlong
        if (b == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace platform
