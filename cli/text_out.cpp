/*
 * Two filters for text leaving the program: ValidUtf8 replaces bad bytes, and Printable runs it
 * first and then escapes control characters.
 */
#include "cli/text_out.h"

#include <cstdio>

#include "platform/text_encoding.h"

namespace cli {
std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t n = platform::Utf8SequenceLength(bytes.substr(i));
        // A byte that starts no valid sequence becomes one U+FFFD, and the scan resumes at the
        // next byte.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string Printable(std::string_view bytes) {
    std::string text = ValidUtf8(bytes);
    std::string out;
    out.reserve(text.size());
    char buf[8];
    // In valid UTF-8 a byte below 0x80 is a whole character, so these byte tests cannot split a
    // sequence.
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // U+0080..U+009F: the C1 controls.
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            out += buf;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace cli
