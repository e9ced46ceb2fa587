// Writing the password library as CSV that the importer reads back.
#include "vault/entry_csv.h"

#include <algorithm>
#include <unordered_map>

#include "vault/csv.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

namespace vault {

using platform::Status;

namespace {

// A backslash goes before each '/' and '\', so a group named a/b becomes a\/b and stays one step
// of the path.
std::string EscapeName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '/' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

// The text holds decrypted user names and passwords, so it is overwritten with NULs before it is
// freed.
EntriesCsv::~EntriesCsv() { std::fill(text.begin(), text.end(), '\0'); }

Status WriteEntriesCsv(Vault* vault, int32_t group, EntriesCsv* out) {
    out->text.clear();
    out->entries = 0;
    out->unreadable.clear();
    // Only a group that exists and whose root is the password root, or that root itself, can be
    // exported; this is the only failure.
    if (group != kPasswordRootId &&
        (!vault->FindGroup(group) || vault->RootOf(group) != kPasswordRootId))
        return Status::InvalidArgument("group " + std::to_string(group) +
                                       " is not a group of the password library");
    // The path of each group from `group` down; a group outside it has none.
    std::unordered_map<int32_t, std::string> paths;
    // Paths are relative to the exported group: its own entries get an empty group field.
    paths[group] = "";
    // 1: in the subtree, *path set; 0: outside it; -1: a name cannot be read.
    auto path_of = [&](int32_t id, std::string* path) {
        // `chain` collects the groups walked upward until one whose path is already known.
        std::vector<const GroupRecord*> chain;
        // Bounded: a damaged tree may hold a cycle.
        for (size_t steps = 0; steps <= vault->groups().size(); ++steps) {
            auto known = paths.find(id);
            if (known != paths.end()) {
                std::string p = known->second;
                // The path is built back downward and remembered for each group; under root "", a
                // child Mail gets "Mail" and its child Work "Mail/Work".
                for (auto g = chain.rbegin(); g != chain.rend(); ++g) {
                    std::string name;
                    if (!DecodeText((*g)->name, &name).ok()) return -1;
                    p += (p.empty() ? "" : "/") + EscapeName(name);
                    paths[(*g)->id] = p;
                }
                *path = p;
                return 1;
            }
            const GroupRecord* g = vault->FindGroup(id);
            // A missing group ends the walk: the entry lies outside the subtree.
            if (!g) return 0;
            chain.push_back(g);
            id = g->parentId;
        }
        // Running out of steps means a cycle; the entry is treated as outside.
        return 0;
    };
    out->text = CsvLine({"title", "username", "password", "url", "notes", "group"});
    int index = -1;
    for (const PasswordEntry& e : vault->entries()) {
        ++index;
        std::string path;
        const int in_subtree = path_of(e.groupId, &path);
        // Entries outside are left out silently, while -1 (a group name that cannot be read) goes
        // on to be reported as unreadable.
        if (in_subtree == 0) continue;
        std::vector<std::string> fields(6);
        // The checks stop at the first field that fails, and with an unreadable group path no
        // field is read at all.
        bool read = in_subtree > 0 && DecodeText(e.title, &fields[0]).ok() &&
                    vault->DecryptField(e.userName, &fields[1]) &&
                    vault->DecryptField(e.password, &fields[2]) &&
                    DecodeText(e.address, &fields[3]).ok() && DecodeText(e.note, &fields[4]).ok();
        if (read) {
            fields[5] = std::move(path);
            out->text += CsvLine(fields);
            ++out->entries;
        } else {
            // The index counts every entry in the library, skipped ones included.
            out->unreadable.push_back("entry " + std::to_string(index) +
                                      ": a field cannot be read");
        }
        // The plain fields are wiped whether or not the entry was written.
        for (std::string& f : fields) std::fill(f.begin(), f.end(), '\0');
    }
    return Status::Ok();
}

}  // namespace vault
