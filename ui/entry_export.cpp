/*
 * Writes exported entries as CSV lines into a hidden temporary file beside the target, syncs it,
 * and only then renames it over the target. ExportLine builds each line, and WriteEntryExport sets
 * *failure so callers can tell a failed create from a failed write.
 */
#include "ui/entry_export.h"

#include <algorithm>
#include <memory>

#include "vault/csv.h"

namespace ui {

using platform::Status;

std::string ExportLine(const ExportedEntry& e) {
    // The note is left out, so each line has exactly four columns.
    return vault::CsvLine({e.title, e.userName, e.password, e.address});
}

Status WriteEntryExport(platform::FileSystem* fs, const std::string& path,
                        const std::vector<ExportedEntry>& entries, ExportFailure* failure) {
    *failure = ExportFailure::kNone;
    const std::string dir = platform::DirName(path);
    const std::string base = platform::BaseName(path);
    std::unique_ptr<platform::File> out;
    std::string temp;
    // Starting as an error means an empty base name skips the loop and is reported as kCreate.
    Status s = Status::InvalidArgument("no file name in " + path);
    // A new name only: nothing that is already there (a file or a link) is
    // written through.
    for (int attempt = 0; attempt < 16 && !base.empty(); ++attempt) {
        // For "/home/u/out.csv" the first try is "/home/u/.out.csv.0.part" and the last is
        // ".15.part"; the base is cut to 200 bytes to keep the name short.
        temp = dir + "/." + base.substr(0, 200) + "." +
               std::to_string(attempt) + ".part";
        s = fs->Open(temp, platform::OpenMode::kCreateNew, &out, /*private_file=*/true);
        if (s.ok()) break;
    }
    if (!s.ok()) {
        *failure = ExportFailure::kCreate;
        return s;
    }
    std::string text;
    for (const ExportedEntry& e : entries) text += ExportLine(e);
    s = out->Write(text.data(), text.size());
    if (s.ok()) s = out->Sync();
    // The plain-text passwords are wiped whether or not the write and sync succeeded.
    std::fill(text.begin(), text.end(), '\0');
    // The file is closed before it is renamed or removed.
    out.reset();
    if (s.ok()) s = fs->Rename(temp, path);
    if (!s.ok()) {
        // A write, sync or rename failure removes the temporary file, and the removal's own status
        // is ignored.
        fs->Remove(temp);
        *failure = ExportFailure::kWrite;
    }
    return s;
}

}  // namespace ui
