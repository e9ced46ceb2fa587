#pragma once

// Reading the exports of other password managers into entries this vault can
// hold: KeePassXC's CSV, Bitwarden's CSV and (unencrypted) JSON, the CSV of
// Chrome, Chromium and Edge, Firefox's CSV, and a plain CSV whose header
// names the columns (title, user name, password, address, note and group, in
// any order, matched without case).
//
// Reading never touches a vault: it gives the entries with their group paths
// and the rows it could not read, so the caller can show what an import will
// do before anything is saved.

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace vault {

enum class ImportFormat {
    kAuto,  // recognised from the header (or the JSON's shape)
    kKeePassXcCsv,
    kBitwardenCsv,
    kBitwardenJson,
    kChromeCsv,
    kFirefoxCsv,
    kPlainCsv,
};

// "keepassxc", "bitwarden-csv", "bitwarden-json", "chrome", "firefox", "csv"
// ("auto" for kAuto).
const char* ImportFormatName(ImportFormat format);
// The format a name gives; false for an unknown name.
bool ParseImportFormat(std::string_view name, ImportFormat* format);

// One entry of the source, texts in UTF-8.
struct ImportedEntry {
    int line = 0;                        // where it starts in the source (JSON: its item number)
    std::vector<std::string> groupPath;  // folders from the top, empty for none
    std::string title;
    std::string userName;
    std::string password;
    std::string address;
    // The source's note, then the fields the vault has no place for
    // (one-time password seeds, further addresses, custom fields, tags),
    // each labelled on a line of its own.
    std::string note;
};

// A row that was not taken, and why.
struct ImportProblem {
    int line = 0;
    std::string reason;
};

struct ImportSource {
    ImportFormat format = ImportFormat::kAuto;
    std::vector<ImportedEntry> entries;
    std::vector<ImportProblem> problems;
};

// Reads `bytes` as `format` (kAuto: recognised). Refused (InvalidArgument,
// with the reason) when the bytes are not UTF-8 text (the line is named),
// when they are not an export of a known kind, or when they are an
// encrypted export. Rows that cannot be read are listed in `problems` and
// the others are read.
platform::Status ReadImportSource(std::string_view bytes, ImportFormat format, ImportSource* out);

}  // namespace vault
