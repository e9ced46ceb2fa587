#pragma once

// Comma-separated values as RFC 4180 writes them: fields separated by
// commas, records ended by CRLF (a bare LF is accepted too), a field quoted
// with '"' when it holds a comma, a quote (written twice) or a line break.
// Used to read the exports of other password managers and to write ours.

#include <string>
#include <string_view>
#include <vector>

namespace vault {

struct CsvRecord {
    int line = 0;  // the line of the file the record starts on (1-based)
    std::vector<std::string> fields;
    // Set when the record could not be read as written (text after a
    // closing quote, a quote never closed); `fields` then holds what was read.
    std::string problem;
};

// Splits `text` into records. A UTF-8 byte-order mark at the start is
// skipped; empty lines give no record. A quote inside an unquoted field is
// taken as text. Never fails: a record that cannot be read says why in its
// `problem`, and reading goes on at the next line (or ends, for a quote that
// is never closed).
std::vector<CsvRecord> ParseCsv(std::string_view text);

// One field as it is written: quoted when it holds a comma, a quote, CR or LF.
std::string CsvField(std::string_view value);

// The fields of one record, comma-separated and ended by CRLF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace vault
