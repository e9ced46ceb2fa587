/*
 * Reads and writes the INI text behind SettingsFile. Each call loads the whole file through
 * ReadWholeFile with a limit of 1 << 20 bytes, splits it with SplitLines, and scans the lines with
 * SectionName and KeyOf. Section and key names are matched without regard to ASCII case. GetString
 * and GetInt share Lookup, while WriteString does its own scan so it can remember where the
 * section ends. A write rebuilds every line, ending each with "\n", and replaces the file through
 * WriteFileAtomically.
 */
#include "platform/settings.h"

#include <cctype>
#include <climits>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/ascii.h"

namespace platform {
namespace {

// Only spaces, tabs and carriage returns are stripped, so a CRLF line loses its '\r'.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// "[name]" -> name, else nullopt.
std::optional<std::string> SectionName(const std::string& line) {
    std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[') {
        size_t close = t.find(']');
        // Text after ']' is ignored, "[ a ]" gives "a", "[]" gives an empty name, and "[a" with no
        // ']' is not a header.
        if (close != std::string::npos) return Trim(t.substr(1, close - 1));
    }
    return std::nullopt;
}

// "key = value" -> key; value in *value.
std::optional<std::string> KeyOf(const std::string& line, std::string* value) {
    std::string t = Trim(line);
    // Only ';' marks a comment line.
    if (t.empty() || t[0] == ';') return std::nullopt;
    // The first '=' splits the line, so "k=a=b" has the value "a=b".
    size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    if (value) *value = Trim(t.substr(eq + 1));
    return Trim(t.substr(0, eq));
}

std::optional<std::string> Lookup(const std::vector<std::string>& lines, const std::string& section,
                                  const std::string& key) {
    bool in_section = false;
    for (const auto& line : lines) {
        if (auto name = SectionName(line)) {
            // Every header resets the flag, so a repeated section is searched again and the first
            // match in file order wins.
            in_section = EqualIgnoringAsciiCase(*name, section);
            continue;
        }
        if (!in_section) continue;
        std::string value;
        if (auto k = KeyOf(line, &value); k && EqualIgnoringAsciiCase(*k, key)) {
            // Quotes are removed only when both ends match: "\"x\"" gives x, but "\"x'" is kept as
            // it is.
            if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                      (value.front() == '\'' && value.back() == '\'')))
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string SettingsFile::GetString(const std::string& section, const std::string& key,
                                    const std::string& default_value) const {
    std::string text;
    if (!ReadWholeFile(fs_, path_, &text, 1 << 20).ok()) return default_value;
    auto v = Lookup(SplitLines(text), section, key);
    return v ? *v : default_value;
}

int SettingsFile::GetInt(const std::string& section, const std::string& key,
                         int default_value) const {
    std::string text;
    if (!ReadWholeFile(fs_, path_, &text, 1 << 20).ok()) return default_value;
    auto v = Lookup(SplitLines(text), section, key);
    if (!v) return default_value;
    const std::string& s = *v;
    size_t i = 0;
    bool negative = false;
    // A lone sign or no digits gives 0, not the default.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long long n = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        n = n * 10 + (s[i] - '0');
        // The cap at INT_MAX + 1 keeps n from overflowing and still lets "-2147483648" reach
        // INT_MIN. For example, "99999999999" clamps to INT_MAX.
        if (n > INT_MAX) n = static_cast<long long>(INT_MAX) + 1;  // saturate
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    if (n < INT_MIN) n = INT_MIN;
    return static_cast<int>(n);
}

bool SettingsFile::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
    std::string text;
    Status s = ReadWholeFile(fs_, path_, &text, 1 << 20);
    // A missing file counts as empty, so the write creates it; any other read failure gives up.
    if (!s.ok() && !s.IsNotFound()) return false;
    std::vector<std::string> lines = SplitLines(text);
    const std::string entry = key + "=" + value;

    bool in_section = false;
    bool replaced = false;
    std::optional<size_t> section_end;  // index after the last line of the section
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionName(lines[i])) {
            // Only the first matching section is edited.
            if (in_section) break;
            in_section = EqualIgnoringAsciiCase(*name, section);
            if (in_section) section_end = i + 1;
            continue;
        }
        if (!in_section) continue;
        if (auto k = KeyOf(lines[i], nullptr); k && EqualIgnoringAsciiCase(*k, key)) {
            // The rebuilt line drops the original spacing around '='.
            lines[i] = *k + "=" + value;  // the key keeps its spelling
            replaced = true;
            break;
        }
        // The new key goes after the last non-blank line, before any trailing blank lines.
        if (!Trim(lines[i]).empty()) section_end = i + 1;
    }
    if (replaced) {
    } else if (section_end) {
        lines.insert(lines.begin() + static_cast<long>(*section_end), entry);
    } else {
        // The header uses the spelling the caller passed.
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return WriteFileAtomically(fs_, path_, out).ok();
}

}  // namespace platform
