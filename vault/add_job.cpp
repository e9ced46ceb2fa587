#include "vault/add_job.h"

#include <memory>

#include "platform/clock.h"
#include "vault/cipher.h"
#include "vault/read_ahead.h"
#include "vault/reason.h"
#include "vault/stored_text.h"
#include "vault/write_behind.h"

namespace vault {
namespace {

using platform::Status;

// The name of the file at `path` as it is stored: the part after the last '/'.
Status StoredNameOf(const std::string& path, std::string* stored) {
    std::string base = platform::BaseName(path);
    if (base.empty() || base == "." || base == "..")
        return Status::InvalidArgument(path + " does not name a file");
    return EncodeText(base, "file name", stored);
}

// Refuses what is not a regular file before it is opened (opening a pipe
// would wait for a writer); a folder is named as such.
Status CheckSource(platform::FileSystem* fs, const std::string& path, platform::FileInfo* info) {
    Status s = fs->Stat(path, info);
    if (!s.ok()) return s;
    if (info->is_directory) return Status::InvalidArgument(path + " is a folder");
    if (!info->is_regular) return Status::InvalidArgument(path + " is not a regular file");
    return Status::Ok();
}

}  // namespace

std::string UniqueStoredName(const FileIndex& index, int32_t groupId, std::string name) {
    // `name` carries its NUL; the suffix goes in front of it. The 250-byte
    // limit bounds the number of lookups (at most 84).
    auto text_length = [&name] { return name.empty() ? 0 : name.size() - 1; };
    while (index.NameTaken(groupId, name)) {
        if (text_length() > 250) break;
        name.insert(text_length(), "(1)");
    }
    return name;
}

Status AddFile(Vault& vault, int32_t groupId, const std::string& sourcePath, JobProgress& progress,
               std::string* storedName, std::vector<std::string>* unsaved) {
    FileClock clock(progress);
    platform::FileSystem* fs = vault.file_system();

    FileEntry record;
    record.groupId = groupId;
    record.status = kFileStored;
    std::string name;
    Status s = StoredNameOf(sourcePath, &name);
    if (!s.ok()) return s;
    record.name = UniqueStoredName(vault.file_index(), groupId, std::move(name));

    // Only a regular file opens (a folder or a pipe is refused by name,
    // without waiting on it).
    std::unique_ptr<platform::File> source;
    s = fs->Open(sourcePath, platform::OpenMode::kRead, &source);
    if (!s.ok()) return s;
    platform::FileInfo info;
    if (!source->InfoAtOpen(&info) && !(s = source->Info(&info)).ok()) return s;
    // Storing the vault in itself makes no sense, and deleting it as a
    // source would destroy the vault.
    if (vault.HoldsFile(info))
        return Status::InvalidArgument(sourcePath +
                                       " is the open vault; it cannot be stored in it");
    // Size and time as the open file has them, read once: a file that grows
    // after is stored as it was then, one that shrinks fails below.
    const int64_t size = info.size;
    record.size = size;
    record.modified = MakeTimeStamp(platform::TimeStamp(info.modify_time.tv_sec));

    // The first file of a batch: contents written into a vault that was
    // replaced on disk would go to a file no name leads to, so which file
    // the path names is checked (once per batch; the batch's save checks
    // again before its records are written). A vault without a file
    // section gets an empty one first.
    if (!unsaved || unsaved->empty()) {
        if (!(s = vault.EnsureFileSection()).ok()) return s;
    }
    Placement place = vault.ChoosePlace(size);
    ReadAhead source_data(size, [&source](uint8_t* buf, size_t want, size_t* got) {
        return source->Read(buf, want, got);
    });
    WriteBehind write_behind(place.contentOffset, [&vault](int64_t offset, int64_t length) {
        vault.StartContentWriteback(offset, length);
    });
    int64_t stored = 0;
    for (int64_t remaining = size; remaining > 0;) {
        uint8_t* data;
        size_t want, got;
        s = source_data.Next(&data, &want, &got);
        if (!s.ok()) return s;
        if (got < want) return Status::IOError(sourcePath + " became shorter while it was read");
        size_t out_len = static_cast<size_t>(kTransferSize);
        if (!EncryptBuffer(vault.key(), data, got, data, &out_len))
            return Status::IOError("encryption failed");
        s = vault.WriteContent(place.contentOffset + stored, data, out_len);
        if (!s.ok()) return s;
        write_behind.Wrote(static_cast<int64_t>(out_len));
        source_data.Done();
        if (!progress.BlockSteps(static_cast<int64_t>(out_len), clock))
            return Status::Cancelled("cancelled");
        stored += static_cast<int64_t>(out_len);
        remaining -= static_cast<int64_t>(got);
    }
    record.storedSize = stored;
    record.contentOffset = place.contentOffset;

    std::string utf8_name;
    if (!DecodeText(record.name, &utf8_name).ok()) utf8_name = platform::BaseName(sourcePath);
    FileEntry* added = nullptr;
    s = vault.RecordNewFile(place, std::move(record), &added, /*may_postpone=*/unsaved != nullptr);
    if (!s.ok()) return s;
    if (storedName) *storedName = utf8_name;
    if (unsaved)
        unsaved->push_back(std::move(utf8_name));
    else
        progress.FileStep(utf8_name);
    return Status::Ok();
}

void RunAddJob(Vault& vault, JobProgress& progress, const std::vector<std::string>& paths,
               const std::vector<int64_t>& sizes) {
    progress.cancelRequested.store(0);
    progress.Post(JOB_BEGIN);

    platform::FileSystem* fs = vault.file_system();
    // One look at each source for the totals, unless the caller has just
    // had one (a file that cannot be opened after all stops the job at its
    // turn).
    const bool sizes_known = sizes.size() == paths.size();
    for (size_t i = 0; i < paths.size(); ++i) {
        platform::FileInfo info;
        if (sizes_known)
            info.size = sizes[i];
        else if (!CheckSource(fs, paths[i], &info).ok())
            continue;
        if (info.size < 0) continue;
        progress.totalBytes.fetch_add(StoredSizeOf(info.size));
        progress.totalChunks.fetch_add(BlockCount(info.size));
        progress.totalFiles.fetch_add(1);
    }
    progress.Post(JOB_TOTALS);

    // With "delete sources" a source goes only once its copy would survive
    // a power cut. The vault is synced once for a batch of stored files, not
    // for each, then their sources are deleted; a failed sync keeps them.
    std::vector<std::string> to_delete;
    int64_t to_delete_bytes = 0;
    auto delete_stored_sources = [&](bool synced) -> bool {
        if (to_delete.empty()) return true;
        Status s = synced ? Status::Ok() : vault.SyncFile();
        // What was synced must still be the vault: a copy renamed over it
        // since would not hold these files.
        if (s.ok()) s = vault.CheckFileUnchanged();
        if (!s.ok()) {
            for (const std::string& path : to_delete)
                progress.Fail(path, Status::IOError("kept the source: " + s.message()));
            to_delete.clear();
            return false;
        }
        for (const std::string& path : to_delete) {
            s = fs->Remove(path);
            if (!s.ok()) progress.Fail(path, s);
        }
        to_delete.clear();
        to_delete_bytes = 0;
        return true;
    };

    // The batch: files whose contents are written but whose records the
    // vault has not saved yet. They count as stored, and their sources may
    // go, only once a save has written their records (all of the batch's at
    // once, see kFilesPerBatch).
    std::vector<std::string> unsaved_names, unsaved_paths;
    std::vector<int64_t> unsaved_bytes;
    int64_t batch_bytes = 0;
    uint64_t batch_start_ms = 0;
    auto save_batch = [&]() -> bool {
        if (unsaved_names.empty()) return true;
        const Status saved = vault.FlushFileSection();
        for (size_t i = 0; i < unsaved_names.size(); ++i) {
            if (!saved.ok()) {
                progress.Fail(unsaved_paths[i], WithPrefix("not stored: ", saved));
                continue;
            }
            progress.FileStep(unsaved_names[i]);
            if (progress.deleteSources) {
                to_delete.push_back(unsaved_paths[i]);
                to_delete_bytes += unsaved_bytes[i];
            }
        }
        unsaved_names.clear();
        unsaved_paths.clear();
        unsaved_bytes.clear();
        batch_bytes = 0;
        return saved.ok();
    };

    for (const std::string& path : paths) {
        if (progress.cancelled()) break;
        if (unsaved_names.empty()) batch_start_ms = platform::TickMs();
        const int64_t bytes_before = progress.bytesDone.load();
        Status s = AddFile(vault, progress.groupId, path, progress, nullptr, &unsaved_names);
        if (!s.ok()) {
            if (!s.IsCancelled()) progress.Fail(path, s);
            break;
        }
        unsaved_paths.push_back(path);
        unsaved_bytes.push_back(progress.bytesDone.load() - bytes_before);
        batch_bytes += unsaved_bytes.back();
        if (unsaved_names.size() < kFilesPerBatch && batch_bytes < kBatchBytes &&
            platform::TickMs() - batch_start_ms < kBatchMs)
            continue;
        if (!save_batch()) break;
        if ((to_delete.size() >= kSourcesPerSync || to_delete_bytes >= kSourceBytesPerSync) &&
            !delete_stored_sources(/*synced=*/false))
            break;
    }
    save_batch();

    // Saved once more (with no file left this also drops the empty section
    // and any contents an abandoned file left behind).
    Status saved;
    if (progress.filesDone.load() > 0 || vault.files().empty()) {
        saved = vault.WriteFileSection();
        if (saved.ok() && progress.filesDone.load() > 0) saved = vault.SyncFile();
        if (!saved.ok()) progress.Fail(vault.path(), saved);
    }
    // A failed last save may have damaged what recorded the remaining files.
    // (Sources to delete mean files done, so the last save was synced.)
    if (saved.ok())
        delete_stored_sources(/*synced=*/true);
    else
        for (const std::string& path : to_delete)
            progress.Fail(path, Status::IOError("kept the source: " + saved.message()));
    // A cancelled or failed file's contents written past the recorded end
    // go again, so an abandoned add does not leave the vault larger.
    Status trimmed = vault.TrimContentTail();
    if (!trimmed.ok()) progress.Fail(vault.path(), trimmed);
    vault.SetJobRunning(false);
    progress.Post(JOB_END, 0);
}

bool StartAddFilesJob(Vault& vault, JobProgress& progress, JobSink* sink, Prompt& prompt,
                      JobThread& slot, int32_t groupId, std::vector<std::string> paths,
                      std::vector<int64_t> sizes) {
    // Asked first: Cancel leaves everything as it was.
    const Prompt::Answer deleteSources = prompt.AskYesNoCancel(kAskDeleteSources);
    if (deleteSources == Prompt::Answer::kCancel) return false;
    // The earlier thread shares the record, so it is stopped before the clear.
    slot.Stop(progress);
    progress.Clear();
    progress.progressWindow = sink;
    progress.groupId = groupId;
    progress.deleteSources = deleteSources == Prompt::Answer::kYes ? 1 : 0;
    if (sink) sink->Show(JOB_ADD);
    vault.SetJobRunning(true);
    slot.Start([&vault, &progress, paths = std::move(paths), sizes = std::move(sizes)] {
        RunAddJob(vault, progress, paths, sizes);
    });
    return true;
}

}  // namespace vault
