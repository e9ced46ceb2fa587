#pragma once

// The text file of exported password entries: one line per entry,
// "title,user name,password,address\r\n" in UTF-8, no header line, the
// note left out. A field holding a comma, a quote or a line break is quoted
// as CSV quotes it (quotes doubled), so every line keeps its four columns;
// other fields are written as they are.
//
// The file is written under a new hidden name in the target's folder,
// created 0600, and renamed over the target only when every line is
// written, so a failed export never leaves a cut file or destroys one that
// was there.

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"

namespace ui {

struct ExportedEntry {
    std::string title, userName, password, address;
};

// One line of the file.
std::string ExportLine(const ExportedEntry& entry);

enum class ExportFailure { kNone, kCreate, kWrite };

// Writes `entries` to `path`. On failure *failure says whether the file
// could not be created or could not be written (then nothing changed at
// `path`), and the status says why.
platform::Status WriteEntryExport(platform::FileSystem* fs, const std::string& path,
                                  const std::vector<ExportedEntry>& entries,
                                  ExportFailure* failure);

}  // namespace ui
