#include "service/report_json.h"

#include <cstdio>

namespace service {
namespace {

// Length of the valid UTF-8 sequence at the start of `s` (shortest form, no
// surrogates, at most U+10FFFF), or 0.
size_t Utf8SequenceLength(std::string_view s) {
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

}  // namespace

std::string JsonString(std::string_view bytes) {
    std::string out = "\"";
    char escape[8];
    while (!bytes.empty()) {
        unsigned char b = static_cast<unsigned char>(bytes[0]);
        size_t n = Utf8SequenceLength(bytes);
        if (n == 0) {
            std::snprintf(escape, sizeof(escape), "\\udc%02x", b);
            out += escape;
            n = 1;
        } else if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 0x20 || b == 0x7F) {
            std::snprintf(escape, sizeof(escape), "\\u%04x", b);
            out += escape;
        } else {
            out.append(bytes.substr(0, n));
        }
        bytes.remove_prefix(n);
    }
    return out + "\"";
}

std::string ReportsJson(const std::vector<Report>& reports) {
    std::string out = "[";
    for (size_t i = 0; i < reports.size(); ++i) {
        const Report& r = reports[i];
        out += i ? ",\n" : "\n";
        out += "{\"id\": " + std::to_string(r.id) + ", \"uuid\": " + JsonString(r.uuid) +
               ", \"softid\": " + std::to_string(r.softid) +
               ", \"version\": " + std::to_string(r.version) +
               ", \"type\": " + std::to_string(r.type) +
               ", \"detail\": " + std::to_string(r.detail) + ", \"time\": " + JsonString(r.time) +
               ", \"peer\": " + JsonString(r.peer) + "}";
    }
    return out + (reports.empty() ? "]" : "\n]");
}

}  // namespace service
