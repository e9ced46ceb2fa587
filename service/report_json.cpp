/*
 * Builds JSON text by hand. JsonString walks the bytes one UTF-8 sequence at a time, and
 * ReportsJson joins one object per report into an array, passing each string field through
 * JsonString.
 */
#include "service/report_json.h"

#include <cstdio>

#include "platform/text_encoding.h"

namespace service {
std::string JsonString(std::string_view bytes) {
    std::string out = "\"";
    char escape[8];
    while (!bytes.empty()) {
        unsigned char b = static_cast<unsigned char>(bytes[0]);
        size_t n = platform::Utf8SequenceLength(bytes);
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
    // An empty list gives "[]"; otherwise the closing bracket goes on a line of its own.
    return out + (reports.empty() ? "]" : "\n]");
}

}  // namespace service
