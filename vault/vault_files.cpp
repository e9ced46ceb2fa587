// The Vault's file records: releasing space and recording new files, each
// change saved at once and undone in memory when the save fails.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/ascii.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

namespace vault {

using platform::Status;

namespace {

// A stored file name: at most 255 bytes and its NUL.
constexpr size_t kMaxStoredNameBytes = 256;

// The file list and section as they were, to put back after a failed save:
// the same nodes (windows point at them) in the same order with the same values.
class FilesSnapshot {
  public:
    FilesSnapshot(FileList& files, const FileSectionHeader& section) : section_(section) {
        for (FileEntry& f : files) {
            order_.push_back(&f);
            values_.push_back(f);
        }
    }

    // `dropped` holds nodes taken out of `files` since the snapshot; nodes
    // added since are removed.
    void Restore(FileList* files, FileSectionHeader* section, FileList* dropped) const {
        std::unordered_map<const FileEntry*, size_t> place;
        for (size_t i = 0; i < order_.size(); ++i) place[order_[i]] = i;
        files->splice(files->end(), *dropped);
        files->remove_if([&](const FileEntry& f) { return !place.count(&f); });
        files->sort([&](const FileEntry& a, const FileEntry& b) { return place[&a] < place[&b]; });
        for (size_t i = 0; i < order_.size(); ++i) *order_[i] = values_[i];
        *section = section_;
    }

  private:
    FileSectionHeader section_;
    std::vector<FileEntry*> order_;
    std::vector<FileEntry> values_;
};

}  // namespace

int32_t Vault::FileRecordBytes() const {
    return static_cast<int32_t>(vault::FileRecordBytes(files_));
}

Status Vault::ReleaseFiles(const std::vector<FileEntry*>& released, bool with_index) {
    FilesSnapshot before(files_, section_);
    const int64_t end_before = section_.contentEndOffset;
    for (FileEntry* f : released) f->status = kFileFree;
    file_index_valid_ = false;
    FileList dropped;
    ReleaseRecord(&files_, &section_, released.back(), &dropped);
    Status s = WriteRegions(with_index, true);
    if (!s.ok()) {
        before.Restore(&files_, &section_, &dropped);
        return s;
    }
    // The section no longer refers to the space above contentEndOffset; cut
    // it off. A failed cut only leaves unused bytes at the end of the file.
    if (!files_.empty() && section_.contentEndOffset < end_before) {
        std::lock_guard<std::mutex> lock(io_mutex_);
        if (file_ && pages_->Settle(file_.get()).ok() && CheckUnchanged().ok()) {
            file_->Truncate(kContentAreaOffset + section_.contentEndOffset);
            NoteIdentity();
        }
    }
    return Status::Ok();
}

bool Vault::RemoveFile(const FileEntry* file) { return RemoveFiles({file}); }

bool Vault::RemoveFiles(const std::vector<const FileEntry*>& files) {
    if (job_running_) return Fail(Status::Busy("wait until the file operation has finished"));
    std::unordered_set<const FileEntry*> wanted(files.begin(), files.end());
    std::vector<FileEntry*> released;
    for (FileEntry& f : files_) {
        if (wanted.erase(&f)) released.push_back(&f);
    }
    if (!wanted.empty()) return Fail(Status::InvalidArgument("no such file"));
    if (released.empty()) return Succeed();
    std::vector<FileEntry> before;
    for (const FileEntry* f : released) before.push_back(*f);
    Status s = ReleaseFiles(released);
    if (!s.ok() && replaced_) return ReplayRemoveFiles(before);
    return s.ok() ? Succeed() : Fail(s);
}

Status Vault::ChangeFile(const FileEntry* record, int32_t groupId, std::string storedName) {
    if (job_running_) return Status::Busy("wait until the file operation has finished");
    auto it = std::find_if(files_.begin(), files_.end(),
                           [&](const FileEntry& f) { return &f == record; });
    if (it == files_.end() || it->status != kFileStored)
        return Status::InvalidArgument("no such file");
    if (RootOf(groupId) != kFileRootId)
        return Status::InvalidArgument("group " + std::to_string(groupId) +
                                       " is not a group of the file library");
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        Status s = CheckLibraryWritable();
        if (!s.ok()) return s;
    }
    for (const FileEntry& f : files_) {
        if (&f != record && f.status == kFileStored && f.groupId == groupId &&
            platform::EqualIgnoringAsciiCase(f.name, storedName))
            return Status::InvalidArgument("a file of that name is already stored there");
    }
    FileEntry& file = *it;
    const int32_t group_before = file.groupId;
    file.groupId = groupId;
    file.name.swap(storedName);
    file_index_valid_ = false;
    Status s = WriteFileSection();
    if (!s.ok()) {
        file.groupId = group_before;
        file.name.swap(storedName);
        return s;
    }
    return Status::Ok();
}

bool Vault::MoveFile(const FileEntry* file, int32_t groupId) {
    if (!file) return Fail(Status::InvalidArgument("no such file"));
    Status s = ChangeFile(file, groupId, file->name);
    return s.ok() ? Succeed() : Fail(s);
}

bool Vault::RenameFile(const FileEntry* file, const std::string& name) {
    if (!file) return Fail(Status::InvalidArgument("no such file"));
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Fail(Status::InvalidArgument("\"" + name + "\" cannot be a file name"));
    std::string stored;
    Status s = EncodeText(name, "the file name", &stored);
    if (s.ok() && stored.size() > kMaxStoredNameBytes)
        s = Status::InvalidArgument("the file name is longer than 255 bytes");
    if (s.ok()) s = ChangeFile(file, file->groupId, std::move(stored));
    return s.ok() ? Succeed() : Fail(s);
}

const FileIndex& Vault::file_index() {
    if (!file_index_valid_) {
        file_index_.Rebuild(files_);
        file_index_valid_ = true;
    }
    return file_index_;
}

Placement Vault::ChoosePlace(int64_t size) {
    // Only free records whose change can be saved in place without a
    // rewrite of the whole section: a kill during such a rewrite could
    // leave a section that no longer reads. The others (their fields cross
    // a page boundary of the file, about one in seventy) wait for a re-key
    // or a trim.
    std::vector<FileEntry*> usable;
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        for (FileEntry* f : file_index().free_records())
            if (EditableInPlace(f)) usable.push_back(f);
    }
    return vault::ChoosePlace(usable, section_, size);
}

Status Vault::RecordNewFile(const Placement& placement, FileEntry record, FileEntry** added,
                            bool may_postpone) {
    file_index();  // current before the list changes
    PlacementUndo undo;
    Status s = PlaceRecord(&files_, &section_, placement, std::move(record), added, &undo);
    if (!s.ok()) return s;
    unsaved_.push_back(std::move(undo));
    file_index_.AddStored(*added);
    if (may_postpone) return Status::Ok();
    s = FlushFileSection();
    if (!s.ok()) *added = nullptr;
    return s;
}

Status Vault::FlushFileSection() {
    if (unsaved_.empty()) return Status::Ok();
    // Appended records are saved by themselves; any other change rewrites
    // the section.
    Status s = CanSaveByAppending(unsaved_) ? AppendToFileSection(unsaved_) : WriteFileSection();
    if (!s.ok()) {
        for (auto it = unsaved_.rbegin(); it != unsaved_.rend(); ++it)
            UndoPlacement(&files_, &section_, *it);
        file_index_valid_ = false;
    }
    unsaved_.clear();
    return s;
}

}  // namespace vault
