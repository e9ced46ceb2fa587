/*
 * Reads and writes comma-separated text. ParseCsv walks the text with one index and a line
 * counter, building each record field by field and never failing; a record it cannot read as
 * written gets a `problem` note instead. CsvField and CsvLine go the other way, quoting only where
 * needed, so ParseCsv reads their output back field for field.
 */
#include "vault/csv.h"

namespace vault {

std::vector<CsvRecord> ParseCsv(std::string_view text) {
    std::vector<CsvRecord> records;
    // Only the UTF-8 byte-order mark is dropped, and only at the very start.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t i = 0;
    int line = 1;
    const size_t n = text.size();
    auto at_line_end = [&](size_t k) { return k < n && (text[k] == '\n' || text[k] == '\r'); };
    // Steps over one line break at i (CRLF, LF or a lone CR).
    auto skip_break = [&]() {
        // A CRLF pair counts as one break, so `line` rises once for it.
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
    };
    while (i < n) {
        if (at_line_end(i)) {  // an empty line: no record
            skip_break();
            continue;
        }
        CsvRecord record;
        record.line = line;
        bool record_done = false;
        while (!record_done) {
            std::string field;
            if (i < n && text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    char c = text[i];
                    if (c == '"') {
                        // A doubled quote inside quotes gives one quote: "a""b" reads as a"b.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field.push_back('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // A line break inside quotes stays in the field; only LF raises `line`, so the
                    // next record's number stays right.
                    if (c == '\n') ++line;
                    field.push_back(c);
                    ++i;
                }
                // With no closing quote, the rest of the text becomes the last field and parsing
                // ends here.
                if (!closed) {
                    record.problem = "a quoted field is never closed";
                    record.fields.push_back(std::move(field));
                    records.push_back(std::move(record));
                    return records;
                }
                // For "a"x,b the record keeps only the field a: everything up to the line's end,
                // later fields included, is skipped.
                if (i < n && text[i] != ',' && !at_line_end(i)) {
                    record.problem = "text follows a closing quote";
                    while (i < n && !at_line_end(i)) ++i;
                }
            } else {
                while (i < n && text[i] != ',' && !at_line_end(i)) field.push_back(text[i++]);
            }
            record.fields.push_back(std::move(field));
            // After a comma another field always follows, so "a," gives the fields a and an empty
            // one.
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            record_done = true;
            if (i < n) skip_break();
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::string CsvField(std::string_view value) {
    // Leading or trailing spaces are not quoted; they go out as they are.
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t k = 0; k < fields.size(); ++k) {
        if (k) out.push_back(',');
        out += CsvField(fields[k]);
    }
    // Every record, the last one included, ends in CRLF.
    out += "\r\n";
    return out;
}

}  // namespace vault
