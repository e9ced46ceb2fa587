/*
 * Turns vault status messages into window text: WithPrefix puts context before a failing status,
 * and WindowText rewrites each line through the rows of kStateTexts. A line is tried whole first,
 * either exactly or as a template whose "{}" values MatchTemplate pulls out and FillTemplate puts
 * back, with each value worded again one level deeper. Failing that, the line is cut at ": " and
 * each piece is worded alone. WindowLine and WindowPart call each other, and the depth they pass
 * along ends template matching past depth 3.
 */
#include "vault/reason.h"

#include "platform/i18n.h"
#include "vault/prompt.h"

namespace vault {

using platform::Status;

Status WithPrefix(const std::string& prefix, const Status& status) {
    if (status.ok()) return status;
    return status.WithMessage(prefix + status.message());
}

// The pattern is split at each "{}" into its literals, so n placeholders give n+1 literals and a
// pattern with none never matches. Example: "open {}: {}" against "open a.kdx: gone" gives the
// literals "open ", ": " and "". The first value runs from 5 up to the ": " found at 10 ("a.kdx"),
// and the last from 12 to the end ("gone").
bool MatchTemplate(const std::string& pattern, const std::string& text,
                   std::vector<std::string>* values) {
    std::vector<std::string> literals;
    for (size_t from = 0;;) {
        size_t at = pattern.find("{}", from);
        literals.push_back(pattern.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    if (literals.size() < 2 || text.compare(0, literals.front().size(), literals.front()) != 0)
        return false;
    const std::string& last = literals.back();
    if (text.size() < literals.front().size() + last.size() ||
        text.compare(text.size() - last.size(), last.size(), last) != 0)
        return false;
    size_t pos = literals.front().size();
    const size_t end = text.size() - last.size();
    values->clear();
    for (size_t i = 1; i + 1 < literals.size(); ++i) {
        // Searching from pos + 1 keeps each value at least one character long; a literal found at
        // or past the start of the last literal leaves no room for the values after it.
        size_t at = text.find(literals[i], pos + 1);
        if (at == std::string::npos || at >= end) return false;
        values->push_back(text.substr(pos, at - pos));
        pos = at + literals[i].size();
    }
    // The last value must be non-empty too.
    if (end <= pos) return false;
    values->push_back(text.substr(pos, end - pos));
    return true;
}

std::string FillTemplate(const std::string& text, const std::vector<std::string>& values,
                         const std::function<std::string(const std::string&)>& word) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Once the values run out, any further "{}" is copied as it stands.
        if (text.compare(i, 2, "{}") == 0 && next < values.size()) {
            out += word(values[next++]);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

std::string WindowPart(const std::string& part, int depth);

// One line, whole by a row of kStateTexts, or part by part.
std::string WindowLine(const std::string& line, int depth) {
    std::vector<std::string> values;
    for (const StateText& row : kStateTexts) {
        if (row.english == line) return row.chinese;
        // Rows are tried in table order, so an earlier row that matches as a template wins over a
        // later row that matches exactly; from depth 4 on, only exact matches count.
        if (depth > 3 || !MatchTemplate(row.english, line, &values)) continue;
        return FillTemplate(row.chinese, values,
                            [depth](const std::string& v) { return WindowPart(v, depth + 1); });
    }
    return std::string();
}

std::string WindowPart(const std::string& part, int depth) {
    std::string whole = WindowLine(part, depth);
    if (!whole.empty()) return whole;
    // "context: cause: detail", each known part worded on its own.
    std::string out;
    for (size_t pos = 0;;) {
        const size_t colon = part.find(": ", pos);
        const std::string piece =
            part.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        if (colon == std::string::npos && pos == 0) return piece;  // no row knows it
        std::string worded = WindowLine(piece, depth);
        out += worded.empty() ? piece : worded;
        if (colon == std::string::npos) break;
        // A worded piece is followed by the full-width colon and an unknown piece by the plain ":
        // ", so each separator follows the language of the text before it.
        out += worded.empty() ? ": " : "：";
        pos = colon + 2;
    }
    return out;
}

}  // namespace

std::string WindowText(const std::string& message) {
    // The messages are written in English: windows speaking English show
    // them as they are, only with the windows' line breaks.
    const bool english = platform::CurrentLanguage() == platform::Language::kEnglish;
    std::string out;
    // pos may equal the size, so a message ending in '\n' gets a final empty line and keeps its
    // last break; in English, "a\n" gives "a\r\n".
    for (size_t pos = 0; pos <= message.size();) {
        const size_t nl = message.find('\n', pos);
        const std::string line = message.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        out += english ? line : WindowPart(line, 0);
        if (nl == std::string::npos) break;
        out += "\r\n";
        pos = nl + 1;
    }
    return out;
}

}  // namespace vault
