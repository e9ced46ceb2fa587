// Planning an import against the groups and entries a vault holds, and
// applying the plan with one index save that is undone in memory when it
// fails.
#include "vault/import_plan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "vault/stored_text.h"
#include "vault/vault.h"

namespace vault {

using platform::Status;

namespace {

// Children of each group by their names (UTF-8), to find a group path's
// groups. A name two siblings share finds the first of them.
class GroupFinder {
  public:
    explicit GroupFinder(const Vault& vault) {
        for (const GroupRecord& g : vault.groups()) {
            std::string name;
            if (DecodeText(g.name, &name).ok()) children_[g.parentId].emplace(name, g.id);
        }
    }
    // The id of the group `name` under `parent`, or 0.
    int32_t Child(int32_t parent, const std::string& name) const {
        auto p = children_.find(parent);
        if (p == children_.end()) return 0;
        auto c = p->second.find(name);
        return c == p->second.end() ? 0 : c->second;
    }
    void Add(int32_t parent, const std::string& name, int32_t id) {
        children_[parent].emplace(name, id);
    }

  private:
    std::unordered_map<int32_t, std::unordered_map<std::string, int32_t>> children_;
};

// A source's path without its empty names ("a//b" is a then b).
std::vector<std::string> CleanPath(const std::vector<std::string>& path) {
    std::vector<std::string> out;
    for (const std::string& name : path) {
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

// One key for the fields that make two entries equal; each field is
// preceded by its length so no two different entries give the same key.
std::string EqualityKey(const std::string& group, std::string_view title, std::string_view user,
                        std::string_view address, std::string_view password) {
    std::string key;
    for (std::string_view f : {std::string_view(group), title, user, address, password}) {
        key += std::to_string(f.size());
        key += ':';
        key += f;
    }
    return key;
}

// Why `entry` cannot be stored, or an empty text when it can: the checks
// the vault makes when it adds an entry, made before anything is added.
std::string WhyNotStorable(const ImportedEntry& entry, const std::vector<std::string>& path) {
    std::string stored;
    for (const std::string& name : path) {
        Status s = EncodeText(name, "the group name", &stored);
        if (!s.ok()) return s.message();
    }
    struct Field {
        const std::string& text;
        const char* what;
        bool secret;
    };
    for (const Field& f : {Field{entry.title, "the title", false},
                           Field{entry.userName, "the user name", true},
                           Field{entry.password, "the entry password", true},
                           Field{entry.address, "the address", false},
                           Field{entry.note, "the note", false}}) {
        Status s = EncodeText(f.text, f.what, &stored);
        if (!s.ok()) return s.message();
        if (f.secret && stored.size() > kFieldCipherCapacity)
            return std::string(f.what) + " is longer than 255 bytes";
    }
    return std::string();
}

bool IsPasswordGroup(const Vault& vault, int32_t id) {
    return id == kPasswordRootId ||
           (vault.FindGroup(id) != nullptr && vault.RootOf(id) == kPasswordRootId);
}

}  // namespace

Status PlanImport(Vault* vault, const ImportSource& source, int32_t targetGroup, ImportPlan* plan) {
    *plan = ImportPlan();
    if (vault->state() != VaultState::Open) return Status::InvalidArgument("the vault is not open");
    if (!IsPasswordGroup(*vault, targetGroup))
        return Status::InvalidArgument("group " + std::to_string(targetGroup) +
                                       " is not a group of the password library");
    plan->targetGroup = targetGroup;
    plan->problems = source.problems;

    // Every existing entry's key, its group given by id.
    std::unordered_set<std::string> present;
    for (const PasswordEntry& e : vault->entries()) {
        std::string title, user, address, password;
        if (!DecodeText(e.title, &title).ok() || !DecodeText(e.address, &address).ok() ||
            !vault->DecryptField(e.userName, &user) || !vault->DecryptField(e.password, &password))
            continue;  // an unreadable entry equals nothing imported
        present.insert(EqualityKey(std::to_string(e.groupId), title, user, address, password));
    }

    // A group path resolves to an existing group's id or to a new group,
    // keyed by its path under the target.
    GroupFinder finder(*vault);
    std::unordered_map<std::string, size_t> new_groups;  // joined path -> index in newGroups
    auto group_key = [&](const std::vector<std::string>& path) {
        int32_t at = targetGroup;
        size_t i = 0;
        for (; i < path.size(); ++i) {
            int32_t child = finder.Child(at, path[i]);
            if (!child) break;
            at = child;
        }
        if (i == path.size()) return std::to_string(at);
        // A new group: its existing head is `at`, its missing tail path[i..].
        std::string joined;
        for (size_t k = 0; k < path.size(); ++k) {
            joined += std::to_string(path[k].size());
            joined += ':';
            joined += path[k];
            if (k >= i && !new_groups.count(joined)) {
                new_groups.emplace(joined, plan->newGroups.size());
                plan->newGroups.emplace_back(path.begin(), path.begin() + k + 1);
            }
        }
        return "new:" + joined;
    };

    std::vector<ImportProblem> unstorable;
    for (const ImportedEntry& source_entry : source.entries) {
        std::vector<std::string> path = CleanPath(source_entry.groupPath);
        std::string why = WhyNotStorable(source_entry, path);
        if (!why.empty()) {
            unstorable.push_back({source_entry.line, why});
            continue;
        }
        std::string key = EqualityKey(group_key(path), source_entry.title, source_entry.userName,
                                      source_entry.address, source_entry.password);
        if (present.count(key)) {
            ++plan->skippedEqual;
            continue;
        }
        plan->entries.push_back(source_entry);
        plan->entries.back().groupPath = std::move(path);
    }
    plan->problems.insert(plan->problems.end(), unstorable.begin(), unstorable.end());
    std::stable_sort(plan->problems.begin(), plan->problems.end(),
                     [](const ImportProblem& a, const ImportProblem& b) { return a.line < b.line; });
    return Status::Ok();
}

Status ApplyImport(Vault* vault, const ImportPlan& plan, ImportResult* result) {
    *result = ImportResult();
    if (vault->state() != VaultState::Open) return Status::InvalidArgument("the vault is not open");
    if (!IsPasswordGroup(*vault, plan.targetGroup))
        return Status::InvalidArgument("group " + std::to_string(plan.targetGroup) +
                                       " is not a group of the password library");

    std::vector<const GroupRecord*> added_groups;
    std::vector<const PasswordEntry*> added_entries;
    GroupFinder finder(*vault);
    // The group a path names, walked from the target; 0 when one is missing.
    auto find = [&](const std::vector<std::string>& path, size_t length) {
        int32_t at = plan.targetGroup;
        for (size_t i = 0; i < length && at; ++i) at = finder.Child(at, path[i]);
        return at;
    };

    vault->DeferIndexSaves(true);
    Status failure;
    for (const std::vector<std::string>& path : plan.newGroups) {
        int32_t parent = path.empty() ? 0 : find(path, path.size() - 1);
        if (!parent) {
            failure = Status::InvalidArgument("the groups of the vault changed since the import was planned");
            break;
        }
        const GroupRecord* g = vault->AddGroup(vault->NextGroupId(), parent, path.back());
        if (!g) {
            failure = vault->last_error();
            break;
        }
        added_groups.push_back(g);
        finder.Add(parent, path.back(), g->id);
    }
    for (size_t i = 0; failure.ok() && i < plan.entries.size(); ++i) {
        const ImportedEntry& e = plan.entries[i];
        int32_t group = find(e.groupPath, e.groupPath.size());
        if (!group) {
            failure = Status::InvalidArgument("the groups of the vault changed since the import was planned");
            break;
        }
        const PasswordEntry* added =
            vault->AddEntry(group, e.title, e.userName, e.password, e.address, e.note);
        if (!added) {
            failure = vault->last_error();
            break;
        }
        added_entries.push_back(added);
    }
    if (failure.ok() && !vault->SaveIndex()) failure = vault->last_error();
    if (!failure.ok()) {
        // Still deferred: these removals change memory only, back to what
        // the disk holds.
        vault->DeleteEntries(added_entries);
        for (auto g = added_groups.rbegin(); g != added_groups.rend(); ++g) vault->DeleteGroup(*g);
        vault->DeferIndexSaves(false);
        return failure;
    }
    vault->DeferIndexSaves(false);
    result->groupsAdded = static_cast<int>(added_groups.size());
    result->entriesAdded = static_cast<int>(added_entries.size());
    return Status::Ok();
}

}  // namespace vault
