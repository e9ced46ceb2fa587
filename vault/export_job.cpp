#include "vault/export_job.h"

#include <cerrno>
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

// Writes the plain contents of `entry` to `out`. With `count` each block
// is a block step on `progress`; without (a file written again after the
// first way failed late) only the cancel flag is polled.
Status CopyOut(Vault& vault, platform::File* out, const FileEntry& entry, JobProgress& progress,
               const FileClock& clock, bool count) {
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
        if (count ? !progress.BlockSteps(static_cast<int64_t>(plain), clock)
                  : progress.cancelled())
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

namespace {

// The hidden name beside `destPath` of a copy not yet in place (the
// `attempt`-th when earlier ones were taken): ".NAME.part", ".NAME.1.part" ...
std::string PartialName(const std::string& destPath, int attempt) {
    const std::string base = platform::BaseName(destPath);
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
    // on "." + std::to_string(…).
    std::string name = base.size() <= 240 ? "." + base : ".corvex-export";
    if (attempt) name.append(".").append(std::to_string(attempt));
    name.append(".part");
    return JoinPath(platform::DirName(destPath), name);
}

constexpr int kPartialTries = 16;

// Where the copy is written until it is complete when the folder cannot
// make unnamed files: a hidden file beside the destination, so a file of
// the destination's name is replaced only by a complete copy and is never
// lost to a failed one. The file is made new (never opened when something
// of that name exists, a link included), so a file or link already in the
// folder is neither written through nor later renamed away; another name
// is tried then.
Status CreatePartial(platform::FileSystem* fs, const std::string& destPath, std::string* partial,
                     std::unique_ptr<platform::File>* out) {
    Status s;
    for (int attempt = 0; attempt < kPartialTries; ++attempt) {
        *partial = PartialName(destPath, attempt);
        s = fs->Open(*partial, platform::OpenMode::kCreateNew, out, /*private_file=*/true);
        // Locked while it is written, so a cleanup of leftovers (below) by
        // another export into this folder leaves it alone.
        if (s.ok()) return (*out)->LockExclusive();
    }
    return s;
}

}  // namespace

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

constexpr int kMostNumberedNames = 10000;

// The n-th name tried for a kept copy: destPath itself, then its numbered names.
std::string CandidateName(const std::string& destPath, int n) {
    return n == 0 ? destPath
                  : JoinPath(platform::DirName(destPath),
                             NumberedName(platform::BaseName(destPath), n));
}

// Claims the first free name among destPath and its numbered names by
// creating it exclusively; the claimed (empty) file is then replaced by the
// complete copy.
Status ClaimFreeName(platform::FileSystem* fs, const std::string& destPath, std::string* claimed) {
    Status s;
    for (int n = 0; n < kMostNumberedNames; ++n) {
        *claimed = CandidateName(destPath, n);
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

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The moment a stored stamp (local time) names. Worked out from the
// calendar and the zone's offset at that moment, which localtime_r reads
// from the zone loaded once per process: mktime, the general way, looks at
// the zone file again on every call, a system call per exported file. A
// stamp this cannot confirm (a time a clock change skipped, fields out of
// range) goes the general way.
bool StampTime(const TimeStamp& stamp, time_t* out) {
    const std::string text = TimeStampText(stamp);
    int y, mo, d, h, mi, sec;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec) == 6 &&
        mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 23 && mi >= 0 && mi <= 59 &&
        sec >= 0 && sec <= 59) {
        const time_t as_utc = static_cast<time_t>(DaysFromCivil(y, mo, d) * 86400 + h * 3600 +
                                                  mi * 60 + sec);
        struct tm tm {};
        time_t t = as_utc;
        // Twice: the offset at a first guess may differ from the one at the answer.
        for (int i = 0; i < 2 && localtime_r(&t, &tm); ++i) t = as_utc - tm.tm_gmtoff;
        if (localtime_r(&t, &tm) && tm.tm_year + 1900 == y && tm.tm_mon + 1 == mo &&
            tm.tm_mday == d && tm.tm_hour == h && tm.tm_min == mi && tm.tm_sec == sec) {
            *out = t;
            return true;
        }
    }
    return platform::ParseTimeStamp(text, out);
}

// Gives the copy the entry's time as its access and modification times.
Status SetStampTimes(platform::File* out, const FileEntry& entry) {
    time_t t;
    if (!StampTime(entry.modified, &t)) return Status::Ok();
    struct timespec ts {
        t, 0
    };
    return out->SetTimes(ts, ts);
}

// Whether an error of Folder::CreateUnnamed or File::LinkAs says that this
// system or file system cannot make or name unnamed files (rather than that
// this file failed): the copy is then made under a hidden name instead.
bool NoUnnamedFiles(const Status& s) {
    switch (s.error_number()) {
        case EOPNOTSUPP:  // the file system has no unnamed files
        case EISDIR:      // a kernel before them opens the folder itself
        case EINVAL:
        case ENOSYS:
        case ENOENT:  // no /proc to name the file through
        case EPERM:   // a file system without hard links
            return true;
        default:
            return false;
    }
}

// The destination of an export: its folder held open, so the copies are
// made there without names and named once complete, and its file system
// synced with one call at the end.
class Destination {
  public:
    Destination(platform::FileSystem* fs, const std::string& folder, bool durable)
        : fs_(fs), durable_(durable) {
        if (!fs->OpenFolder(folder.empty() ? "." : folder, &folder_).ok()) folder_.reset();
        unnamed_ = folder_ != nullptr;
    }

    platform::FileSystem* fs() const { return fs_; }
    platform::Folder* folder() const { return folder_.get(); }
    // Whether copies are made without a name (else under a hidden one).
    bool unnamed() const { return unnamed_; }
    void StopUnnamed() { unnamed_ = false; }
    // Whether each copy is synced before it is named: only for a durable
    // export into a folder that could not be held open (a file system
    // without folders), which is then synced itself at the end.
    bool sync_each() const { return durable_ && !folder_; }

    // Makes every copy written so far and its folder entry durable.
    Status Sync(const std::string& folder) {
        if (folder_) return folder_->SyncFileSystem();
        return fs_->SyncDirectory(folder.empty() ? "." : folder);
    }

  private:
    platform::FileSystem* fs_;
    bool durable_;
    bool unnamed_ = false;
    std::unique_ptr<platform::Folder> folder_;
};

// Names the complete unnamed copy `out`. Kept beside an existing file: the
// first free name of destPath and its numbered names, each link failing
// rather than replacing. Otherwise destPath; a file of that name is
// replaced in one step (never the open vault): the copy is named under a
// hidden name first, then renamed over it. *unsupported tells that a link
// failed because the system cannot name unnamed files.
Status NameUnnamed(Vault& vault, platform::File* out, const std::string& destPath,
                   bool keepExisting, std::string* finalPath, bool* unsupported) {
    *unsupported = false;
    auto link = [&](const std::string& path) {
        Status s = out->LinkAs(path);
        if (!s.ok() && NoUnnamedFiles(s)) *unsupported = true;
        return s;
    };
    Status s;
    if (keepExisting) {
        for (int n = 0; n < kMostNumberedNames; ++n) {
            *finalPath = CandidateName(destPath, n);
            s = link(*finalPath);
            if (s.error_number() != EEXIST) return s;
        }
        return s;
    }
    *finalPath = destPath;
    s = link(destPath);
    if (s.error_number() != EEXIST) return s;
    if (vault.IsVaultFile(destPath))
        return Status::InvalidArgument(destPath + " is the open vault; it is not replaced");
    // Locked before it has the hidden name, so a cleanup of leftovers by
    // another export into this folder leaves it alone.
    s = out->LockExclusive();
    if (!s.ok()) return s;
    std::string partial;
    for (int attempt = 0; attempt < kPartialTries; ++attempt) {
        partial = PartialName(destPath, attempt);
        s = link(partial);
        if (s.error_number() != EEXIST) break;
    }
    if (!s.ok()) return s;
    s = vault.file_system()->Rename(partial, destPath);
    if (!s.ok()) vault.file_system()->Remove(partial);
    return s;
}

// The copy made under a hidden name, then renamed: for folders that cannot
// make unnamed files. `count`: see CopyOut.
Status ExportByPartial(Vault& vault, Destination& dest, const std::string& destPath,
                       const FileEntry& entry, JobProgress& progress, bool keepExisting,
                       bool count, std::string* finalPath) {
    FileClock clock(progress);
    platform::FileSystem* fs = dest.fs();
    std::string partial;
    std::unique_ptr<platform::File> out;
    Status s = CreatePartial(fs, destPath, &partial, &out);
    if (!s.ok()) return s;
    s = CopyOut(vault, out.get(), entry, progress, clock, count);
    if (s.ok()) s = SetStampTimes(out.get(), entry);
    if (s.ok() && dest.sync_each()) s = out->Sync();
    // Renamed while still open, so its lock holds until it has its name.
    // Kept beside an existing file: under the first free numbered name,
    // claimed by creating it; otherwise in place of a file of that name.
    *finalPath = destPath;
    if (s.ok() && keepExisting) {
        s = ClaimFreeName(fs, destPath, finalPath);
        if (s.ok()) {
            s = fs->Rename(partial, *finalPath);
            if (!s.ok()) fs->Remove(*finalPath);  // the claimed empty file
        }
    } else if (s.ok()) {
        s = PutInPlace(vault, partial, destPath);
    }
    out.reset();
    if (!s.ok()) fs->Remove(partial);
    return s;
}

// The checks of a record before anything is written for it.
Status CheckEntry(const Vault& vault, const FileEntry& entry) {
    // size <= storedSize first, so the rounding cannot overflow.
    if (entry.size < 0 || entry.size > entry.storedSize ||
        entry.storedSize != StoredSizeOf(entry.size))
        return Status::Corruption("the stored sizes of the file do not agree");
    // A file whose contents a damaged vault lost is refused before anything
    // is written: its copy would hold bytes that are not the file's.
    if (vault.IsCut(entry))
        return Status::Corruption(
            "its contents are cut short, the vault file ends before them; nothing was written");
    return Status::Ok();
}

// Writes one checked entry to destPath and takes its file step: made
// without a name and named once complete where the folder can, else under
// a hidden name and renamed. A system found unable to name unnamed files
// after the copy was written has it written again the other way (counted
// once), and the rest of the job goes that way.
Status WriteEntry(Vault& vault, Destination& dest, const std::string& destPath,
                  const FileEntry& entry, JobProgress& progress, bool keepExisting) {
    std::string finalPath;
    bool counted = false;
    if (dest.unnamed()) {
        std::unique_ptr<platform::File> out;
        Status s = dest.folder()->CreateUnnamed(destPath, &out);
        bool unsupported = !s.ok() && NoUnnamedFiles(s);
        if (s.ok()) {
            FileClock clock(progress);
            counted = true;
            s = CopyOut(vault, out.get(), entry, progress, clock, /*count=*/true);
            if (s.ok()) s = SetStampTimes(out.get(), entry);
            if (s.ok()) s = NameUnnamed(vault, out.get(), destPath, keepExisting, &finalPath,
                                        &unsupported);
        }
        if (!unsupported) {
            if (s.ok()) progress.FileStep(finalPath);
            return s;
        }
        dest.StopUnnamed();
    }
    Status s = ExportByPartial(vault, dest, destPath, entry, progress, keepExisting,
                               /*count=*/!counted, &finalPath);
    if (s.ok()) progress.FileStep(finalPath);
    return s;
}

}  // namespace

Status ExportFile(Vault& vault, const std::string& destPath, const FileEntry& entry,
                  JobProgress& progress, bool keepExisting) {
    Status s = CheckEntry(vault, entry);
    // The records are the ones read from the vault file held open; once
    // another file has taken its name they no longer describe the vault.
    if (s.ok()) s = vault.CheckFileUnchanged();
    if (!s.ok()) return s;
    Destination dest(vault.file_system(), platform::DirName(destPath), /*durable=*/false);
    return WriteEntry(vault, dest, destPath, entry, progress, keepExisting);
}

void RunExportJob(Vault& vault, JobProgress& progress) {
    progress.cancelRequested.store(0);
    progress.Post(JOB_BEGIN);
    for (const FileEntry& e : progress.exportEntries) {
        progress.totalBytes.fetch_add(e.size);
        progress.totalChunks.fetch_add(BlockCount(e.size));
    }
    progress.Post(JOB_TOTALS);

    // Held open before anything is written, so the sync at the end reports
    // every write-back error met meanwhile. A preview is a private
    // temporary copy: never synced.
    const bool durable = !progress.preview;
    Destination dest(vault.file_system(), progress.exportFolder, durable);

    // Partial copies an export that was killed left in this folder go now
    // (a preview's folder is new and holds none).
    if (!progress.preview && !progress.exportFolder.empty())
        platform::RemoveLeftoverFiles(progress.exportFolder, IsPartialName, 0600);

    // The vault file is read through the descriptor held open, so which
    // file its path names is checked before the first file, then once per
    // time slice and at the end, not before every file: a vault replaced
    // meanwhile ends the job as failed, saying so.
    constexpr uint64_t kCheckEveryMs = 50;
    uint64_t checkedAt = 0;
    bool checked = false, uncheckedWrites = false;
    for (size_t i = 0; i < progress.exportEntries.size(); ++i) {
        const FileEntry& e = progress.exportEntries[i];
        const bool keep = i < progress.exportKeep.size() && progress.exportKeep[i] != 0;
        if (progress.cancelled()) break;
        std::string name;
        Status s = DecodeText(e.name, &name);
        if (s.ok()) s = CheckExportName(name);
        if (s.ok()) s = CheckEntry(vault, e);
        if (s.ok() && (!checked || platform::TickMs() - checkedAt >= kCheckEveryMs)) {
            s = vault.CheckFileUnchanged();
            checked = true;
            checkedAt = platform::TickMs();
            uncheckedWrites = false;
        }
        if (s.ok()) {
            s = WriteEntry(vault, dest, JoinPath(progress.exportFolder, name), e, progress, keep);
            uncheckedWrites = true;
        }
        if (!s.ok() && !s.IsCancelled()) progress.Fail(name.empty() ? "(unnamed file)" : name, s);
        if (vault.file_replaced()) break;
    }
    if (uncheckedWrites && !vault.file_replaced()) {
        Status s = vault.CheckFileUnchanged();
        if (!s.ok()) progress.Fail(vault.path(), s);
    }

    // Done is said only once the copies and their names are on the disk;
    // until then no file counts as exported.
    const int32_t written = progress.filesDone.load();
    if (durable && written > 0) {
        Status s = dest.Sync(progress.exportFolder);
        if (!s.ok()) {
            progress.filesDone.store(0);
            progress.Fail(progress.exportFolder.empty() ? "." : progress.exportFolder,
                          s.WithMessage(std::to_string(written) +
                                        " exported file(s) may not be on the disk: " +
                                        s.message()));
        }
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
