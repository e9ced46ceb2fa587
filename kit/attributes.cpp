/*
 * Parses the text values of layout attributes: integers, colours, rectangles, sizes, booleans,
 * image references and attribute lists. Each parser trims surrounding whitespace, accepts only
 * text that is wholly of its form, and otherwise returns nothing. Rectangles and sizes go through
 * ParseInts, which splits on commas and hands each piece to ParseInt. ParseImage reads its quoted
 * values with ParseRect, ParseInt and ParseBool.
 */
#include "kit/attributes.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace DuiLib {
namespace {

// The cast to unsigned char keeps isspace defined for bytes above 127.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Fails on empty text, on any piece that is not an integer, or on more than max pieces. An empty
// piece fails too, so "1,,2" and "1," fail. With max 2, "1, 2,3" fails once the third value is
// pushed.
std::optional<std::vector<long>> ParseInts(std::string_view text, size_t max) {
    std::vector<long> out;
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    while (true) {
        size_t comma = text.find(',');
        auto v = ParseInt(text.substr(0, comma));
        if (!v) return std::nullopt;
        out.push_back(*v);
        // The check follows the push, so exactly max values pass and fewer are allowed.
        if (out.size() > max) return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

}  // namespace

std::optional<long> ParseInt(std::string_view text) {
    text = Trim(text);
    // from_chars takes a leading '-' but not '+', so a '+' is stripped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Trailing text ("12a"), out-of-range values and an empty string all fail.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<DWORD> ParseColor(std::string_view text) {
    text = Trim(text);
    if (text.starts_with("#")) {
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    } else {
        return std::nullopt;
    }
    // Only 6 or 8 hex digits pass. Six digits are made opaque: "#336699" gives 0xFF336699.
    if (text.size() != 8 && text.size() != 6) return std::nullopt;
    DWORD v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (text.size() == 6) v |= 0xFF000000u;
    return v;
}

std::optional<RECT> ParseRect(std::string_view text) {
    auto v = ParseInts(text, 4);
    if (!v) return std::nullopt;
    // Missing trailing numbers become 0: "1,2" gives {1,2,0,0}.
    v->resize(4, 0);
    return RECT{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<SIZE> ParseSize(std::string_view text) {
    auto v = ParseInts(text, 2);
    // A size needs exactly two numbers; "5" fails.
    if (!v || v->size() != 2) return std::nullopt;
    return SIZE{(*v)[0], (*v)[1]};
}

// Only "true" after trimming is true; "True" and "1" are false.
bool ParseBool(std::string_view text) { return Trim(text) == "true"; }

std::optional<ImageRef> ParseImage(std::string_view text) {
    ImageRef ref;
    std::string_view s = Trim(text);
    // Blank text is a success with an empty file. WithImage then notes no image.
    if (s.empty()) return ref;
    // Without '=', the whole trimmed text is the file name, spaces inside included.
    if (s.find('=') == std::string_view::npos) {
        ref.file = std::string(s);
        return ref;
    }
    while (true) {
        s = Trim(s);
        if (s.empty()) break;
        size_t eq = s.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view key = Trim(s.substr(0, eq));
        s.remove_prefix(eq + 1);
        s = Trim(s);
        // Each value must be quoted with ' or ". There is no escape: the value ends at the next
        // matching quote.
        if (s.empty() || (s.front() != '\'' && s.front() != '"')) return std::nullopt;
        char quote = s.front();
        size_t close = s.find(quote, 1);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view value = s.substr(1, close - 1);
        s.remove_prefix(close + 1);
        // A repeated key overwrites the earlier one.
        if (key == "file" || key == "res") {
            ref.file = std::string(value);
        } else if (key == "source") {
            auto r = ParseRect(value);
            if (!r) return std::nullopt;
            ref.source = *r;
            ref.hasSource = true;
        } else if (key == "dest") {
            auto r = ParseRect(value);
            if (!r) return std::nullopt;
            ref.dest = *r;
            ref.hasDest = true;
        } else if (key == "corner") {
            auto r = ParseRect(value);
            if (!r) return std::nullopt;
            ref.corner = *r;
        } else if (key == "fade") {
            auto v = ParseInt(value);
            // Fade outside 0 to 255 fails the whole reference.
            if (!v || *v < 0 || *v > 255) return std::nullopt;
            ref.fade = static_cast<int>(*v);
        } else if (key == "hole") {
            ref.hole = ParseBool(value);
        } else if (key == "xtiled") {
            ref.xtiled = ParseBool(value);
        } else if (key == "ytiled") {
            ref.ytiled = ParseBool(value);
        } else if (key == "mask" || key == "restype") {
            // Accepted for compatibility; the PNG's own alpha does the work.
        } else {
            // An unknown key fails the whole reference rather than being skipped.
            return std::nullopt;
        }
    }
    // The key='value' form must name a file through "file" or "res".
    if (ref.file.empty()) return std::nullopt;
    return ref;
}

bool ParseAttributeList(std::string_view list,
                        const std::function<void(std::string_view, std::string_view)>& visit) {
    while (true) {
        // An empty or all-whitespace list succeeds with no visits.
        size_t start = list.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) return true;
        list.remove_prefix(start);
        size_t eq = list.find('=');
        if (eq == std::string_view::npos) return false;
        std::string_view name = Trim(list.substr(0, eq));
        list.remove_prefix(eq + 1);
        list = Trim(list);
        if (list.empty() || (list.front() != '"' && list.front() != '\'')) return false;
        char quote = list.front();
        size_t close = list.find(quote, 1);
        // An empty name fails only after its value's quotes are checked. Pairs visited before it
        // stay visited.
        if (close == std::string_view::npos || name.empty()) return false;
        visit(name, list.substr(1, close - 1));
        list.remove_prefix(close + 1);
    }
}

}  // namespace DuiLib
