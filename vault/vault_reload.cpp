// The vault file replaced on disk: reading the new file in place of the old
// one, and making the person's change again on what it holds.
//
// Which record is "the same" in the new file: the format has no record ids,
// so records are matched by what they hold.
//  - A group is the group with the same id and creation time.
//  - An entry (groups hold no id for it) is unchanged when an entry with
//    every field equal (group, creation time, title, both cipher texts,
//    address, note) is there; the first such one is taken, since equal
//    entries cannot be told apart. It was changed on the other computer when
//    no entry is equal but one with the same group and creation time is
//    there (edits keep both), and deleted there when neither is.
//  - A file record is the stored record with every field equal (its place
//    in the content area included).
// An edit of an unchanged entry is made on it; of a changed or deleted one,
// the person's version is added as a new entry beside the other computer's.
// A deletion is made only on an unchanged record or group subtree;
// otherwise the other computer's version stays. What was not done as asked
// is said in reload_note().
#include <algorithm>
#include <vector>

#include "vault/keys.h"
#include "vault/reason.h"
#include "vault/stored_text.h"
#include "vault/vault.h"
#include "vault/vault_reader.h"

namespace vault {

using platform::OpenMode;
using platform::Status;

namespace {

// A save that meets a replaced file again and again (a sync tool rewriting
// the vault in a loop) gives up after this many reloads.
constexpr int kMaxReplays = 3;

bool SameEntry(const PasswordEntry& a, const PasswordEntry& b) {
    return a.groupId == b.groupId && a.created == b.created && a.title == b.title &&
           a.userName == b.userName && a.password == b.password && a.address == b.address &&
           a.note == b.note;
}

bool SameFile(const FileEntry& a, const FileEntry& b) {
    return a.groupId == b.groupId && a.status == b.status && a.size == b.size &&
           a.storedSize == b.storedSize && a.contentOffset == b.contentOffset &&
           a.modified == b.modified && a.name == b.name && a.extra == b.extra;
}

// Entries of the same group and creation time as `entry` (it included):
// the ones a changed version of it cannot be told from by those two alone.
std::vector<PasswordEntry> PeersOf(const EntryList& entries, const PasswordEntry& entry) {
    std::vector<PasswordEntry> peers;
    for (const PasswordEntry& e : entries)
        if (e.groupId == entry.groupId && e.created == entry.created) peers.push_back(e);
    return peers;
}

// Whether `entries` (the reloaded list) holds a changed version of the entry
// whose peers before the reload were `peers`: an entry of the same group and
// creation time that equals none of them.
bool HasChangedVersion(const EntryList& entries, const std::vector<PasswordEntry>& peers) {
    if (peers.empty()) return false;
    return std::any_of(entries.begin(), entries.end(), [&](const PasswordEntry& e) {
        return e.groupId == peers.front().groupId && e.created == peers.front().created &&
               std::none_of(peers.begin(), peers.end(),
                            [&](const PasswordEntry& p) { return SameEntry(e, p); });
    });
}

std::string TitleOf(const PasswordEntry& e) {
    std::string title;
    if (!DecodeText(e.title, &title).ok() || title.empty()) return "(untitled)";
    return title;
}

void AppendInt(std::string* out, int64_t v) { out->append(reinterpret_cast<const char*>(&v), 8); }

void AppendText(std::string* out, const std::string& text) {
    AppendInt(out, static_cast<int64_t>(text.size()));
    out->append(text);
}

}  // namespace

Status Vault::ReloadFromDisk() {
    if (job_running_)
        return Status::Busy(path_ +
                            " was replaced on disk; it is read again once the file operation has "
                            "finished");
    if (path_.empty()) return Status::InvalidArgument("no vault is attached");
    // Changed in place (the same file): read again through the descriptor
    // that holds the lock. Replaced: the new file is opened and locked.
    std::unique_ptr<platform::File> file;
    bool writable = true;
    platform::FileInfo now;
    Status s = fs_->Stat(path_, &now);
    bool same_file;
    {
        std::lock_guard<std::mutex> lock(io_mutex_);
        same_file = s.ok() && file_ && identity_.known && now.device == identity_.device &&
                    now.inode == identity_.inode;
        if (same_file) {
            file = std::move(file_);
            writable = file_writable_;
        }
    }
    if (!same_file) {
        s = OpenAndLock(fs_, path_, OpenMode::kReadWrite, &file);
        if (!s.ok() && !s.IsBusy() && !s.IsNotFound() &&
            OpenAndLock(fs_, path_, OpenMode::kRead, &file).ok()) {
            s = Status::Ok();
            writable = false;
        }
        if (!s.ok()) return KeptOr(WithPrefix("the vault file on disk cannot be read again: ", s));
    }
    VaultImage image;
    s = ReadVault(file.get(), &image);
    if (!s.ok() && same_file) {
        // The file held stays held, and stays marked as changed.
        std::lock_guard<std::mutex> lock(io_mutex_);
        file_ = std::move(file);
    }
    if (!s.ok())
        return KeptOr(WithPrefix(path_ +
                                     " on disk is no longer a vault; nothing is written to it and "
                                     "the library stays as it was read: ",
                                 s));

    auto take_file = [&] {
        std::lock_guard<std::mutex> lock(io_mutex_);
        file_ = std::move(file);
        // Saves into the new file go through a page writer of its own (the
        // old one may have gone with ReleaseAll).
        pages_ = std::make_unique<PageWriter>(fs_, path_);
        file_writable_ = writable;
        NoteIdentity();
    };
    if (image.header.verifier != MakeVerifier(key_)) {
        // Another password (changed on another computer): the records cannot
        // be read with this key, and nothing may be written with it.
        const std::string path = path_;
        ReleaseAll();
        path_ = path;
        header_ = image.header;
        section_ = image.has_section ? image.section : FileSectionHeader();
        library_damage_ = image.library_damage;
        key_ = Key{};
        take_file();
        state_ = VaultState::Locked;
        ++reloads_;
        return Status::InvalidArgument(path +
                                       " was replaced by a copy with another password; unlock "
                                       "it with that password");
    }
    take_file();
    InstallImage(std::move(image));
    replaced_ = false;
    ++reloads_;
    return Status::Ok();
}

Status Vault::KeepHeldCopy(std::string* kept) {
    kept->clear();
    if (!kept_copy_.empty()) {
        *kept = kept_copy_;
        return Status::Ok();
    }
    std::lock_guard<std::mutex> lock(io_mutex_);
    platform::FileInfo info;
    if (!file_ || !file_->Info(&info).ok() || info.links > 0) return Status::Ok();
    std::string stem = path_;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".kdx") == 0) stem.resize(stem.size() - 4);
    Status s;
    for (int n = 1; n <= 99; ++n) {
        const std::string dest = stem + "_kept" + (n > 1 ? std::to_string(n) : "") + ".kdx";
        std::unique_ptr<platform::File> out;
        s = fs_->Open(dest, OpenMode::kCreateNew, &out, /*private_file=*/true);
        if (!s.ok()) {
            if (fs_->Exists(dest)) continue;
            return s;
        }
        std::vector<char> buf(1 << 20);
        for (int64_t at = 0;;) {
            size_t got = 0;
            if (!(s = file_->ReadAt(at, buf.data(), buf.size(), &got)).ok() || got == 0) break;
            if (!(s = out->Write(buf.data(), got)).ok()) break;
            at += static_cast<int64_t>(got);
        }
        if (s.ok()) s = out->Sync();
        out.reset();
        if (!s.ok()) {
            fs_->Remove(dest);
            return s;
        }
        fs_->SyncDirectory(platform::DirName(dest));
        kept_copy_ = *kept = dest;
        return Status::Ok();
    }
    return s;
}

Status Vault::KeptOr(const Status& why) {
    std::string kept;
    Status s = KeepHeldCopy(&kept);
    if (!kept.empty())
        return Status::IOError(why.message() + "; the vault as it was read is kept in " + kept);
    if (!s.ok())
        return WithPrefix(why.message() + "; the vault as it was read could not be kept: ", s);
    return why;
}

Status Vault::ReloadForReplay() {
    if (replay_depth_ == 0) reload_note_.clear();
    Status s = replay_depth_ >= kMaxReplays
                   ? Status::IOError(path_ + " keeps being replaced on disk; try again")
                   : ReloadFromDisk();
    if (!s.ok()) Fail(s);
    return s;
}

void Vault::AddReloadNote(const std::string& sentence) {
    if (!reload_note_.empty()) reload_note_ += "\n";
    reload_note_ += sentence;
}

std::string Vault::SubtreeImage(int32_t groupId) const {
    std::vector<int32_t> ids{groupId};
    std::string out;
    for (size_t i = 0; i < ids.size() && i <= groups_.size(); ++i) {
        for (const GroupRecord& g : groups_) {
            if (g.id == ids[i]) {
                AppendInt(&out, g.id);
                AppendInt(&out, g.parentId);
                AppendText(&out, std::string(g.created.begin(), g.created.end()));
                AppendText(&out, g.name);
            } else if (g.parentId == ids[i] &&
                       std::find(ids.begin(), ids.end(), g.id) == ids.end()) {
                ids.push_back(g.id);
            }
        }
    }
    for (const PasswordEntry& e : entries_) {
        if (std::find(ids.begin(), ids.end(), e.groupId) == ids.end()) continue;
        AppendInt(&out, e.groupId);
        for (const std::string* t : {&e.title, &e.userName, &e.password, &e.address, &e.note})
            AppendText(&out, *t);
        AppendText(&out, std::string(e.created.begin(), e.created.end()));
    }
    for (const FileEntry& f : files_) {
        if (f.status != kFileStored || std::find(ids.begin(), ids.end(), f.groupId) == ids.end())
            continue;
        std::string record;
        AppendFileRecord(&record, f);
        AppendText(&out, record);
    }
    return out;
}

const GroupRecord* Vault::ReplayAddGroup(int32_t id, int32_t parentId, int32_t root,
                                         const std::string& name) {
    if (!ReloadForReplay().ok()) return nullptr;
    // The other computer may have made a group with the same number.
    if (FindGroup(id)) id = NextGroupId();
    if (parentId != kPasswordRootId && parentId != kFileRootId && !FindGroup(parentId)) {
        AddReloadNote("The parent group was deleted on another computer; the new group was put "
                      "at the top of the library.");
        parentId = root ? root : kPasswordRootId;
    }
    ++replay_depth_;
    const GroupRecord* added = AddGroup(id, parentId, name);
    --replay_depth_;
    return added;
}

bool Vault::ReplayRenameGroup(const GroupRecord& before, const std::string& name) {
    if (!ReloadForReplay().ok()) return false;
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](const GroupRecord& g) {
        return g.id == before.id && g.created == before.created;
    });
    if (it == groups_.end()) {
        AddReloadNote("The group was deleted on another computer; it was not renamed.");
        return Succeed();
    }
    if (it->name != before.name) {
        AddReloadNote("The group was renamed on another computer too; that name was kept.");
        return Succeed();
    }
    ++replay_depth_;
    bool ok = RenameGroup(&*it, name);
    --replay_depth_;
    return ok;
}

bool Vault::ReplayDeleteGroup(const GroupRecord& before, const std::string& subtree_before) {
    if (!ReloadForReplay().ok()) return false;
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](const GroupRecord& g) {
        return g.id == before.id && g.created == before.created;
    });
    if (it == groups_.end()) return Succeed();  // deleted there as well
    if (SubtreeImage(it->id) != subtree_before) {
        AddReloadNote("The group was changed on another computer; it was not deleted.");
        return Succeed();
    }
    ++replay_depth_;
    bool ok = DeleteGroup(&*it);
    --replay_depth_;
    return ok;
}

const PasswordEntry* Vault::ReplayAddEntry(int32_t groupId, int32_t root, const std::string& title,
                                           const std::string& userName,
                                           const std::string& password,
                                           const std::string& address, const std::string& note) {
    if (!ReloadForReplay().ok()) return nullptr;
    if (groupId != kPasswordRootId && groupId != kFileRootId && !FindGroup(groupId)) {
        AddReloadNote("The entry's group was deleted on another computer; the entry was put at "
                      "the top of the library.");
        groupId = root ? root : kPasswordRootId;
    }
    ++replay_depth_;
    const PasswordEntry* added = AddEntry(groupId, title, userName, password, address, note);
    --replay_depth_;
    return added;
}

bool Vault::ReplayEditEntry(const PasswordEntry& before, const std::string& title,
                            const std::string& userName, const std::string& password,
                            const std::string& address, const std::string& note) {
    const std::string was = TitleOf(before);
    const std::vector<PasswordEntry> peers = PeersOf(entries_, before);
    if (!ReloadForReplay().ok()) return false;
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const PasswordEntry& e) { return SameEntry(e, before); });
    ++replay_depth_;
    bool ok;
    if (same != entries_.end()) {
        ok = EditEntry(&*same, title, userName, password, address, note);
    } else {
        const bool changed = HasChangedVersion(entries_, peers);
        int32_t group = FindGroup(before.groupId) ? before.groupId : RootOf(before.groupId);
        if (group == 0) group = kPasswordRootId;
        ok = AddEntry(group, title, userName, password, address, note) != nullptr;
        if (ok)
            AddReloadNote("\"" + was + "\" was " +
                          (changed ? "changed" : "deleted") +
                          " on another computer too; your version was added as a new entry "
                          "beside it.");
    }
    --replay_depth_;
    return ok;
}

bool Vault::ReplayDeleteEntries(const std::vector<PasswordEntry>& before) {
    std::vector<std::vector<PasswordEntry>> peers;
    for (const PasswordEntry& old : before) peers.push_back(PeersOf(entries_, old));
    if (!ReloadForReplay().ok()) return false;
    std::vector<const PasswordEntry*> doomed;
    for (size_t i = 0; i < before.size(); ++i) {
        const PasswordEntry& old = before[i];
        auto same = std::find_if(entries_.begin(), entries_.end(), [&](const PasswordEntry& e) {
            return SameEntry(e, old) &&
                   std::find(doomed.begin(), doomed.end(), &e) == doomed.end();
        });
        if (same != entries_.end()) {
            doomed.push_back(&*same);
        } else if (HasChangedVersion(entries_, peers[i])) {
            AddReloadNote("\"" + TitleOf(old) +
                          "\" was changed on another computer; it was not deleted.");
        }
    }
    if (doomed.empty()) return Succeed();
    ++replay_depth_;
    bool ok = DeleteEntries(doomed);
    --replay_depth_;
    return ok;
}

bool Vault::ReplayRemoveFiles(const std::vector<FileEntry>& before) {
    if (!ReloadForReplay().ok()) return false;
    std::vector<const FileEntry*> doomed;
    for (const FileEntry& old : before) {
        auto same = std::find_if(files_.begin(), files_.end(),
                                 [&](const FileEntry& f) { return SameFile(f, old); });
        if (same != files_.end()) doomed.push_back(&*same);
    }
    if (doomed.size() < before.size())
        AddReloadNote("Some of the files were changed or removed on another computer; those were "
                      "left as they are there.");
    if (doomed.empty()) return Succeed();
    ++replay_depth_;
    bool ok = RemoveFiles(doomed);
    --replay_depth_;
    return ok;
}

}  // namespace vault
