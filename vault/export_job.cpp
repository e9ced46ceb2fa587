#include "vault/export_job.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "vault/cipher.h"
#include "vault/read_ahead.h"
#include "vault/stored_text.h"
#include "vault/write_behind.h"

namespace vault {
namespace {

using platform::Status;

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

Status CopyOut(Vault& vault, platform::File* out, const FileEntry& entry, JobProgress& progress,
               const FileClock& clock) {
    int64_t offset = entry.contentOffset;
    ReadAhead stored(entry.storedSize, [&vault, &offset](uint8_t* buf, size_t want, size_t* got) {
        Status s = vault.ReadContent(offset, buf, want, got);
        offset += static_cast<int64_t>(*got);
        return s;
    });
    WriteBehind write_behind(
        0, [out](int64_t offset, int64_t length) { out->StartWriteback(offset, length); });
    int64_t plain_left = entry.size;
    for (int64_t remaining = entry.storedSize; remaining > 0;) {
        uint8_t* data;
        size_t want, got;
        Status s = stored.Next(&data, &want, &got);
        if (!s.ok()) return s;
        if (got < want) return Status::Corruption("the vault ends inside the stored file");
        if (!DecryptBuffer(vault.key(), data, got, data, static_cast<size_t>(kTransferSize)))
            return Status::Corruption("stored size of the file is not a multiple of 16");
        size_t plain =
            static_cast<size_t>(std::min<int64_t>(plain_left, static_cast<int64_t>(got)));
        s = out->Write(data, plain);
        if (!s.ok()) return s;
        write_behind.Wrote(static_cast<int64_t>(plain));
        stored.Done();
        if (!progress.BlockSteps(static_cast<int64_t>(plain), clock))
            return Status::Cancelled("cancelled");
        remaining -= static_cast<int64_t>(got);
        plain_left -= static_cast<int64_t>(plain);
    }
    return Status::Ok();
}

}  // namespace

Status CheckExportName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Status::InvalidArgument("the stored name \"" + name +
                                       "\" cannot be used as a file name");
    return Status::Ok();
}

// Where an export is written until it is complete: a hidden file beside the
// destination, so a file of the destination's name is replaced only by a
// complete copy and is never lost to a failed one. The file is made new
// (never opened when something of that name exists, a link included), so a
// file or link already in the folder is neither written through nor later
// renamed away; another name is tried then.
Status CreatePartial(platform::FileSystem* fs, const std::string& destPath, std::string* partial,
                     std::unique_ptr<platform::File>* out) {
    const std::string base = platform::BaseName(destPath);
    const std::string stem = base.size() <= 240 ? "." + base : ".corvex-export";
    Status s;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
        // on "." + std::to_string(…).
        std::string name = stem;
        if (attempt) name.append(".").append(std::to_string(attempt));
        name.append(".part");
        *partial = JoinPath(platform::DirName(destPath), name);
        s = fs->Open(*partial, platform::OpenMode::kCreateNew, out, /*private_file=*/true);
        // Locked while it is written, so a cleanup of leftovers (below) by
        // another export into this folder leaves it alone.
        if (s.ok()) return (*out)->LockExclusive();
    }
    return s;
}

// Whether `name` has the form of a partial copy (".NAME.part",
// ".NAME.N.part", ".corvex-export.part" ...).
bool IsPartialName(const std::string& name) {
    static const std::string kSuffix = ".part";
    return name.size() > 1 + kSuffix.size() && name[0] == '.' && name != "." + kSuffix &&
           name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

// Puts the complete copy `partial` under `destPath`, replacing a file of that
// name, but never the open vault itself (its descriptor would go on writing
// to the replaced file). The common case, a new name, takes one call.
Status PutInPlace(Vault& vault, const std::string& partial, const std::string& destPath) {
    platform::FileSystem* fs = vault.file_system();
    bool existed = false;
    Status s = fs->RenameIfAbsent(partial, destPath, &existed);
    if (!s.ok() || !existed) return s;
    if (vault.IsVaultFile(destPath))
        return Status::InvalidArgument(destPath + " is the open vault; it is not replaced");
    return fs->Rename(partial, destPath);
}

std::string NumberedName(const std::string& name, int n) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

namespace {

// Claims the first free name among destPath and its numbered names by
// creating it exclusively; the claimed (empty) file is then replaced by the
// complete copy.
Status ClaimFreeName(platform::FileSystem* fs, const std::string& destPath, std::string* claimed) {
    constexpr int kMostTries = 10000;
    const std::string folder = platform::DirName(destPath);
    const std::string base = platform::BaseName(destPath);
    Status s;
    for (int n = 0; n < kMostTries; ++n) {
        *claimed = n == 0 ? destPath : JoinPath(folder, NumberedName(base, n));
        std::unique_ptr<platform::File> file;
        s = fs->Open(*claimed, platform::OpenMode::kCreateNew, &file, /*private_file=*/true);
        if (s.ok()) return s;
        // Something of that name (a dangling link too) is a clash; anything
        // else is the folder refusing.
        std::error_code ec;
        if (!fs->Exists(*claimed) && !std::filesystem::is_symlink(*claimed, ec)) return s;
    }
    return s;
}

}  // namespace

Status ExportFile(Vault& vault, const std::string& destPath, const FileEntry& entry,
                  JobProgress& progress, bool keepExisting) {
    FileClock clock(progress);
    // size <= storedSize first, so the rounding cannot overflow.
    if (entry.size < 0 || entry.size > entry.storedSize ||
        entry.storedSize != StoredSizeOf(entry.size))
        return Status::Corruption("the stored sizes of the file do not agree");
    // A file whose contents a damaged vault lost is refused before anything
    // is written: its copy would hold bytes that are not the file's.
    if (vault.IsCut(entry))
        return Status::Corruption(
            "its contents are cut short, the vault file ends before them; nothing was written");
    platform::FileSystem* fs = vault.file_system();
    // The records are the ones read from the vault file held open; once
    // another file has taken its name they no longer describe the vault.
    Status s = vault.CheckFileUnchanged();
    if (!s.ok()) return s;
    std::string partial;
    std::unique_ptr<platform::File> out;
    s = CreatePartial(fs, destPath, &partial, &out);
    if (!s.ok()) return s;
    s = CopyOut(vault, out.get(), entry, progress, clock);
    if (s.ok()) {
        time_t t;
        if (platform::ParseTimeStamp(TimeStampText(entry.modified), &t)) {
            struct timespec ts {
                t, 0
            };
            s = out->SetTimes(ts, ts);
        }
    }
    // Renamed while still open, so its lock holds until it has its name.
    // Kept beside an existing file: under the first free numbered name,
    // claimed by creating it; otherwise in place of a file of that name.
    std::string finalPath = destPath;
    if (s.ok() && keepExisting) {
        s = ClaimFreeName(fs, destPath, &finalPath);
        if (s.ok()) {
            s = fs->Rename(partial, finalPath);
            if (!s.ok()) fs->Remove(finalPath);  // the claimed empty file
        }
    } else if (s.ok()) {
        s = PutInPlace(vault, partial, destPath);
    }
    out.reset();
    if (!s.ok()) {
        fs->Remove(partial);
        return s;
    }
    progress.FileStep(finalPath);
    return Status::Ok();
}

void RunExportJob(Vault& vault, JobProgress& progress) {
    progress.cancelRequested.store(0);
    progress.Post(JOB_BEGIN);
    for (const FileEntry& e : progress.exportEntries) {
        progress.totalBytes.fetch_add(e.size);
        progress.totalChunks.fetch_add(BlockCount(e.size));
    }
    progress.Post(JOB_TOTALS);

    // Partial copies an export that was killed left in this folder go now
    // (a preview's folder is new and holds none).
    if (!progress.preview && !progress.exportFolder.empty())
        platform::RemoveLeftoverFiles(progress.exportFolder, IsPartialName, 0600);

    for (size_t i = 0; i < progress.exportEntries.size(); ++i) {
        const FileEntry& e = progress.exportEntries[i];
        const bool keep = i < progress.exportKeep.size() && progress.exportKeep[i] != 0;
        if (progress.cancelled()) break;
        std::string name;
        Status s = DecodeText(e.name, &name);
        if (s.ok()) s = CheckExportName(name);
        if (s.ok()) s = ExportFile(vault, JoinPath(progress.exportFolder, name), e, progress, keep);
        if (!s.ok() && !s.IsCancelled()) progress.Fail(name.empty() ? "(unnamed file)" : name, s);
        if (vault.file_replaced()) break;
    }
    vault.SetJobRunning(false);
    progress.Post(JOB_END, 0);
}

void StartExportJob(Vault& vault, JobProgress& progress, JobSink* sink, JobThread& slot,
                    const std::string& folder, std::vector<FileEntry> entries, bool preview,
                    std::vector<uint8_t> keep) {
    slot.Stop(progress);
    progress.Clear();
    progress.preview = preview ? 1 : 0;
    progress.progressWindow = sink;
    progress.totalFiles = static_cast<int32_t>(entries.size());
    progress.exportEntries = std::move(entries);
    progress.exportKeep = std::move(keep);
    progress.exportFolder = folder;
    if (sink) sink->Show(JOB_EXPORT);
    vault.SetJobRunning(true);
    slot.Start([&vault, &progress] { RunExportJob(vault, progress); });
}

Status StartPreviewJob(Vault& vault, JobProgress& progress, JobSink* sink, JobThread& slot,
                       const FileEntry& entry, const std::string& prefix) {
    std::string folder;
    Status s = vault.file_system()->MakeTempDirectory(platform::TempDirectory(), prefix, &folder);
    if (!s.ok()) return s;
    StartExportJob(vault, progress, sink, slot, folder + "/", {entry}, /*preview=*/true);
    return Status::Ok();
}

std::string PreviewPath(const JobProgress& progress) {
    if (progress.filesDone.load() < 1 || progress.exportEntries.empty()) return std::string();
    return progress.FinishedItem(0);
}

void RemovePreview(platform::FileSystem* fs, const JobProgress& progress) {
    std::string path = PreviewPath(progress);
    if (!path.empty()) fs->Remove(path);
    std::string folder = progress.exportFolder;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (!folder.empty()) platform::RemoveEmptyDirectory(folder);
}

}  // namespace vault
