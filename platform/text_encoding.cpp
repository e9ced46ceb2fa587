#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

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
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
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
    ::iconv_close(cd);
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

}  // namespace platform
