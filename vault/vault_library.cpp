// The Vault's password library and group tree: groups and entries, each
// change saved at once and undone when the save fails or is refused.
#include <algorithm>
#include <unordered_set>

#include "platform/clock.h"
#include "platform/i18n.h"
#include "vault/reason.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

namespace vault {

using platform::Status;

namespace {

// The list node holding `record`, or end() when the record is not in the list.
template <typename List, typename T>
typename List::iterator Find(List& list, const T* record) {
    // Compares node addresses, not contents, so only the exact record a caller was handed matches.
    // An equal copy does not.
    return std::find_if(list.begin(), list.end(), [&](const T& r) { return &r == record; });
}

TimeStamp Now() { return MakeTimeStamp(platform::CurrentTimeStamp()); }

}  // namespace

// Pre-increment: with maxGroupId_ at 22 this returns 23 and stores 23.
int32_t Vault::NextGroupId() { return ++maxGroupId_; }

const GroupRecord* Vault::FindGroup(int32_t id) const {
    for (const GroupRecord& g : groups_) {
        if (g.id == id) return &g;
    }
    return nullptr;
}

// Follows parentId links up to one of the two roots and returns that root. It returns 0 when a
// link names no group or the walk does not end. With groups_.size()+1 passes, any chain that
// visits each group once reaches its root in time, so running out of passes can only mean a cycle.
// Example: group 30 with parent 20, whose parent is kFileRootId, returns kFileRootId on the third
// pass.
int32_t Vault::RootOf(int32_t groupId) const {
    // Bounded walk: a damaged tree may hold a cycle.
    for (size_t steps = 0; steps <= groups_.size(); ++steps) {
        if (groupId == kPasswordRootId || groupId == kFileRootId) return groupId;
        auto it = std::find_if(groups_.begin(), groups_.end(),
                               [&](const GroupRecord& g) { return g.id == groupId; });
        if (it == groups_.end()) return 0;
        groupId = it->parentId;
    }
    return 0;
}

// Checks that the id is free and the parent exists, then encodes the name, appends the group and
// saves. A failed save removes the group again. When replaced_ is set, the call is handed to
// ReplayAddGroup with the root of the parent.
const GroupRecord* Vault::AddGroup(int32_t id, int32_t parentId, const std::string& name) {
    if (id == kPasswordRootId || id == kFileRootId || FindGroup(id)) {
        Fail(Status::InvalidArgument("group id " + std::to_string(id) + " is taken"));
        return nullptr;
    }
    if (parentId != kPasswordRootId && parentId != kFileRootId && !FindGroup(parentId)) {
        Fail(Status::InvalidArgument("there is no group with id " + std::to_string(parentId)));
        return nullptr;
    }
    GroupRecord group;
    Status s = EncodeText(name, "the group name", &group.name);
    if (!s.ok()) {
        Fail(s);
        return nullptr;
    }
    group.id = id;
    group.parentId = parentId;
    group.created = Now();
    // The group is appended before the save because WriteMainIndex writes groups_ as it stands;
    // pop_back is the undo.
    groups_.push_back(std::move(group));
    if (!(s = WriteMainIndex()).ok()) {
        groups_.pop_back();
        if (replaced_) return ReplayAddGroup(id, parentId, RootOf(parentId), name);
        Fail(s);
        return nullptr;
    }
    Succeed();
    // Points at the list node, which splices and other appends leave in place; it stays valid
    // until this group is removed.
    return &groups_.back();
}

// The new name is encoded into `stored` and swapped in. The second swap after a failed save puts
// the old bytes back, so the record is exactly as before.
bool Vault::RenameGroup(const GroupRecord* record, const std::string& name) {
    auto it = Find(groups_, record);
    if (it == groups_.end()) return Fail(Status::InvalidArgument("no such group"));
    GroupRecord* group = &*it;
    std::string stored;
    Status s = EncodeText(name, "the group name", &stored);
    if (!s.ok()) return Fail(s);
    group->name.swap(stored);
    if (!(s = WriteMainIndex()).ok()) {
        group->name.swap(stored);
        // The copy is taken after the old name is restored, so the replay gets the group as it was
        // before the rename.
        if (replaced_) return ReplayRenameGroup(GroupRecord(*group), name);
        return Fail(s);
    }
    return Succeed();
}

bool Vault::DeleteGroup(const GroupRecord* record) {
    auto it = Find(groups_, record);
    if (it == groups_.end()) return Fail(Status::InvalidArgument("no such group"));
    GroupRecord* group = &*it;
    // While a job runs, only groups under the password root may be deleted, because the file list
    // belongs to the job thread.
    if (job_running_ && RootOf(group->id) != kPasswordRootId)
        return Fail(Status::Busy("wait until the file operation has finished"));
    // A file-library group's files would stay behind in a damaged section.
    if (!library_damage_.ok() && RootOf(group->id) != kPasswordRootId) {
        std::lock_guard<std::mutex> lock(io_mutex_);
        return Fail(CheckLibraryWritable());
    }

    // The subtree, descendants before their ancestors, the group itself last.
    // Iterative, and each group taken once, so a damaged tree cannot recurse
    // without end.
    std::vector<GroupRecord*> doomed;
    // Holds every group already taken. It stops a cycle from pushing a group twice, and it later
    // selects the entries and files that go with the subtree.
    std::unordered_set<int32_t> ids;
    struct Frame {
        GroupRecord* group;
        GroupList::iterator next_child;
    };
    // next_child lets the search for a frame's children resume after the last child found.
    // Example: A with children B then C yields doomed = B, C, A.
    std::vector<Frame> stack{{group, groups_.begin()}};
    ids.insert(group->id);
    while (!stack.empty()) {
        Frame& top = stack.back();
        auto child = std::find_if(top.next_child, groups_.end(), [&](const GroupRecord& g) {
            return g.parentId == top.group->id && !ids.count(g.id);
        });
        if (child == groups_.end()) {
            doomed.push_back(top.group);
            stack.pop_back();
            continue;
        }
        top.next_child = std::next(child);
        ids.insert(child->id);
        stack.push_back({&*child, groups_.begin()});
    }

    // Groups and entries leave the lists; their positions are kept so a
    // failed save can put every node back where it was.
    GroupList removed_groups;
    std::vector<GroupList::iterator> group_places;
    for (GroupRecord* g : doomed) {
        auto it = Find(groups_, g);
        // The successor of each removed node is remembered. std::list splices keep these iterators
        // valid, so each one marks where its node goes back.
        group_places.push_back(std::next(it));
        removed_groups.splice(removed_groups.end(), groups_, it);
    }
    EntryList removed_entries;
    std::vector<EntryList::iterator> entry_places;
    // `next` is taken before the splice, because the splice moves `it` into removed_entries.
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (ids.count(it->groupId)) {
            entry_places.push_back(next);
            removed_entries.splice(removed_entries.end(), entries_, it);
        }
        it = next;
    }
    // The files of those groups give their space back in the same save, so
    // no kill leaves records of a deleted group behind. While a job runs the
    // file list is the job thread's (only a password-library group, which
    // holds no files in a sound vault, gets here then), so it is not touched.
    std::vector<FileEntry*> released;
    if (!job_running_) {
        for (FileEntry& f : files_) {
            if (ids.count(f.groupId)) released.push_back(&f);
        }
    }
    // When files of the subtree are released, ReleaseFiles with the index flag does the save;
    // otherwise only the main index is written.
    Status s = released.empty() ? WriteMainIndex() : ReleaseFiles(released, /*with_index=*/true);
    if (!s.ok()) {
        // Put back in reverse order, so every remembered successor is in place.
        while (!removed_entries.empty()) {
            entries_.splice(entry_places.back(), removed_entries, std::prev(removed_entries.end()));
            entry_places.pop_back();
        }
        while (!removed_groups.empty()) {
            groups_.splice(group_places.back(), removed_groups, std::prev(removed_groups.end()));
            group_places.pop_back();
        }
        // SubtreeImage runs after every node is back, so it describes the subtree as it was before
        // the delete.
        if (replaced_) return ReplayDeleteGroup(GroupRecord(*group), SubtreeImage(group->id));
        return Fail(s);
    }
    return Succeed();
}

// Title, address and note are stored as encoded text. User name and password are encoded, then
// encrypted into a buffer of kFieldCipherCapacity bytes. The first failing field's status is
// returned.
Status Vault::EncodeEntry(const std::string& title, const std::string& userName,
                          const std::string& password, const std::string& address,
                          const std::string& note, PasswordEntry* out) {
    Status s;
    if (!(s = EncodeText(title, "the title", &out->title)).ok() ||
        !(s = EncodeText(address, "the address", &out->address)).ok() ||
        !(s = EncodeText(note, "the note", &out->note)).ok()) {
        return s;
    }
    struct Secret {
        const std::string& text;
        const char* what;
        std::string* cipher;
    };
    for (const Secret& f : {Secret{userName, "the user name", &out->userName},
                            Secret{password, "the entry password", &out->password}}) {
        std::string plain;
        if (!(s = EncodeText(f.text, f.what, &plain)).ok()) return s;
        // The limit applies to the encoded bytes, not to the number of characters typed.
        if (plain.size() > kFieldCipherCapacity)
            return Status::InvalidArgument(std::string(f.what) + " is longer than 255 bytes");
        // The buffer is sized to full capacity. n passes that capacity in and gets the cipher's
        // real length back, which the resize below keeps.
        f.cipher->resize(kFieldCipherCapacity);
        size_t n = f.cipher->size();
        if (!EncryptBuffer(key_, plain.data(), plain.size(), f.cipher->data(), &n))
            return Status::IOError(std::string("cannot encrypt ") + f.what);
        f.cipher->resize(n);
    }
    return Status::Ok();
}

const PasswordEntry* Vault::AddEntry(int32_t groupId, const std::string& title,
                                     const std::string& userName, const std::string& password,
                                     const std::string& address, const std::string& note) {
    PasswordEntry entry;
    Status s = EncodeEntry(title, userName, password, address, note, &entry);
    if (!s.ok()) {
        Fail(s);
        return nullptr;
    }
    entry.groupId = groupId;
    entry.created = Now();
    // The same pattern as AddGroup: append, save, pop_back on failure, then replay or Fail.
    entries_.push_back(std::move(entry));
    if (!(s = WriteMainIndex()).ok()) {
        entries_.pop_back();
        if (replaced_)
            return ReplayAddEntry(groupId, RootOf(groupId), title, userName, password, address,
                                  note);
        Fail(s);
        return nullptr;
    }
    Succeed();
    return &entries_.back();
}

bool Vault::EditEntry(const PasswordEntry* record, const std::string& title,
                      const std::string& userName, const std::string& password,
                      const std::string& address, const std::string& note) {
    auto it = Find(entries_, record);
    if (it == entries_.end()) return Fail(Status::InvalidArgument("no such entry"));
    PasswordEntry* entry = &*it;
    PasswordEntry fields;
    Status s = EncodeEntry(title, userName, password, address, note, &fields);
    if (!s.ok()) return Fail(s);
    // Swaps all five text fields between the record and `fields`. Calling it a second time
    // restores them; groupId and created are never touched.
    auto swap_fields = [&] {
        entry->title.swap(fields.title);
        entry->userName.swap(fields.userName);
        entry->password.swap(fields.password);
        entry->address.swap(fields.address);
        entry->note.swap(fields.note);
    };
    swap_fields();
    if (!(s = WriteMainIndex()).ok()) {
        swap_fields();
        if (replaced_)
            return ReplayEditEntry(PasswordEntry(*entry), title, userName, password, address, note);
        return Fail(s);
    }
    return Succeed();
}

bool Vault::DeleteEntry(const PasswordEntry* entry) {
    auto it = Find(entries_, entry);
    if (it == entries_.end()) return Fail(Status::InvalidArgument("no such entry"));
    // The successor is saved so that a failed save splices the entry back at its old place.
    auto next = std::next(it);
    EntryList removed;
    removed.splice(removed.end(), entries_, it);
    Status s = WriteMainIndex();
    if (!s.ok()) {
        entries_.splice(next, removed, removed.begin());
        // `entry` still points at the node spliced back, so the copy holds the entry as it was.
        if (replaced_) return ReplayDeleteEntries({PasswordEntry(*entry)});
        return Fail(s);
    }
    return Succeed();
}

bool Vault::DeleteEntries(const std::vector<const PasswordEntry*>& list) {
    std::unordered_set<const PasswordEntry*> wanted(list.begin(), list.end());
    // Which places of the list were taken out, to put everything back in
    // order if the change cannot be written.
    std::vector<bool> taken;
    EntryList removed;
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        bool take = wanted.count(&*it) > 0;
        taken.push_back(take);
        if (take) removed.splice(removed.end(), entries_, it);
        it = next;
    }
    auto restore = [&] {
        EntryList kept;
        kept.splice(kept.end(), entries_);
        for (bool take : taken) {
            EntryList& from = take ? removed : kept;
            entries_.splice(entries_.end(), from, from.begin());
        }
    };
    // Duplicate pointers collapse in `wanted`. Any pointer not found leaves `removed` smaller, so
    // the whole list is restored and nothing is written.
    if (removed.size() != wanted.size()) {
        restore();
        return Fail(Status::InvalidArgument("no such entry"));
    }
    Status s = WriteMainIndex();
    if (!s.ok()) {
        restore();
        if (replaced_) {
            std::vector<PasswordEntry> before;
            // The copies are made after restore, so every pointer names a node that is back in
            // entries_.
            for (const PasswordEntry* e : list) before.push_back(*e);
            return ReplayDeleteEntries(before);
        }
        return Fail(s);
    }
    return Succeed();
}

bool Vault::MoveEntry(const PasswordEntry* record, int32_t groupId) {
    auto it = Find(entries_, record);
    if (it == entries_.end()) return Fail(Status::InvalidArgument("no such entry"));
    // Refuses a file-library group and an unknown id, for which RootOf gives 0.
    if (RootOf(groupId) != kPasswordRootId)
        return Fail(Status::InvalidArgument("group " + std::to_string(groupId) +
                                            " is not a group of the password library"));
    const int32_t before = it->groupId;
    it->groupId = groupId;
    Status s = WriteMainIndex();
    if (!s.ok()) {
        it->groupId = before;
        return Fail(s);
    }
    return Succeed();
}

// An empty cipher gives empty text without decrypting. Otherwise the plaintext buffer matches the
// cipher's size, and the text ends at the first NUL; a field without one is Corruption.
bool Vault::DecryptField(const std::string& cipher, std::string* utf8) {
    utf8->clear();
    if (cipher.empty()) return Succeed();
    std::string plain(cipher.size(), '\0');
    if (!DecryptBuffer(key_, cipher.data(), cipher.size(), plain.data(), plain.size()))
        return Fail(Status::Corruption("an encrypted field has an impossible length"));
    size_t nul = plain.find('\0');
    if (nul == std::string::npos)
        return Fail(Status::Corruption("an encrypted field does not decrypt to a text"));
    Status s = DecodeText(std::string_view(plain).substr(0, nul), utf8);
    return s.ok() ? Succeed() : Fail(s);
}

// Adds fixed-id groups under both roots and two sample password entries, stopping at the first
// failure. Each add saves on its own, and SaveIndex runs at the end.
bool Vault::AddDefaults() {
    struct DefaultGroup {
        int32_t id;
        int32_t parent;
        const char* name;
    };
    static const DefaultGroup kGroups[] = {
        {10, kPasswordRootId, "网站"},    {11, kPasswordRootId, "邮箱"},
        {12, kPasswordRootId, "APP程序"}, {20, kFileRootId, "文档"},
        {21, kFileRootId, "图片"},        {22, kFileRootId, "视频"},
    };
    // Named in the windows' language (the command line keeps the Chinese names).
    for (const DefaultGroup& g : kGroups) {
        // Each name passes through platform::Tr before it is stored.
        if (!AddGroup(g.id, g.parent, platform::Tr(g.name))) return false;
    }
    if (!AddEntry(kPasswordRootId, platform::Tr("新浪微博"), "weibo_sample", "123456",
                  "https://weibo.com", "") ||
        !AddEntry(kPasswordRootId, platform::Tr("网易邮箱"), "sample@163.com", "mail2024",
                  "https://mail.163.com", "")) {
        return false;
    }
    return SaveIndex();
}

}  // namespace vault
