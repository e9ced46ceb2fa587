// groups, add-group, rename-group, rm-group.
#include <iostream>
#include <map>
#include <set>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/json_out.h"
#include "cli/library.h"
#include "cli/session.h"
#include "cli/text_out.h"
#include "vault/stored_text.h"

namespace cli {
namespace {

// Returns null both for text that is not an integer and for an id FindGroup does not know. Each
// case complains first, so callers only need to return kExitRefused.
const vault::GroupRecord* GroupArg(const vault::Vault& v, const std::string& text) {
    int id = 0;
    if (!ParseInt(text, &id)) {
        Complain(Fmt(_("a group id is a whole number, not \"{}\""), {text}));
        return nullptr;
    }
    const vault::GroupRecord* g = v.FindGroup(id);
    // If FindGroup has no record for a root id, the message explains that roots cannot be changed,
    // instead of claiming the group is missing.
    if (!g && (id == vault::kPasswordRootId || id == vault::kFileRootId))
        Complain(Fmt(_("group {} is a library root, which cannot be changed"), {text}));
    else if (!g)
        Complain(Fmt(_("no group with id {}"), {text}));
    return g;
}

// Deeper trees are shown down to this level (a damaged vault may chain
// thousands of groups; the walk must not exhaust the stack).
constexpr int kMaxShownDepth = 200;

// The groups under `parent`, each once: `seen` holds the ids shown so far,
// so a damaged tree (two groups with one id, a loop of parents) ends.
Json::Value GroupTreeJson(const vault::Vault& v, int32_t parent, std::set<int32_t>* seen,
                          int depth = 1) {
    // Each call scans every group for children of `parent`, so a tree of n groups costs n scans
    // per shown node. Past kMaxShownDepth the children come back as an empty array rather than
    // being left out.
    Json::Value list(Json::arrayValue);
    if (depth > kMaxShownDepth) return list;
    for (const vault::GroupRecord& g : v.groups()) {
        // insert fails for an id that was already shown. Such a group is skipped along with its
        // subtree, which ends both duplicate ids and parent loops.
        if (g.parentId != parent || !seen->insert(g.id).second) continue;
        Json::Value node;
        node["id"] = g.id;
        node["name"] = Text(g.name);
        node["created"] = vault::TimeStampText(g.created);
        node["children"] = GroupTreeJson(v, g.id, seen, depth + 1);
        list.append(node);
    }
    return list;
}

// Text form of GroupTreeJson with the same depth cap and `seen` rule. Indentation is two spaces
// per level: depth 1 gets 2 spaces, depth 3 gets 6.
void PrintGroupTree(const vault::Vault& v, int32_t parent, int depth, std::set<int32_t>* seen) {
    if (depth > kMaxShownDepth) return;
    for (const vault::GroupRecord& g : v.groups()) {
        if (g.parentId != parent || !seen->insert(g.id).second) continue;
        std::cout << std::string(2 * depth, ' ') << g.id << "  " << Printable(Text(g.name)) << "\n";
        PrintGroupTree(v, g.id, depth + 1, seen);
    }
}

}  // namespace

int CmdGroups(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("groups", words, kOpenValueOptions, {"--password-stdin", "--json"}, 1, 1,
                      &args))
        return kExitUsage;
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    if (args.Has("--json")) {
        Json::Value out;
        // Both root ids are marked as seen before walking, so no group claiming a root's id is
        // listed as a child. The set is shared by both libraries, so a group reached under the
        // password library is not shown again under the file library.
        std::set<int32_t> seen{vault::kPasswordRootId, vault::kFileRootId};
        out["passwordLibrary"] = GroupTreeJson(v, vault::kPasswordRootId, &seen);
        out["fileLibrary"] = GroupTreeJson(v, vault::kFileRootId, &seen);
        PrintJson(out);
        return kExitOk;
    }
    // A fresh set is built for the text path, seeded the same way and shared by both walks.
    std::set<int32_t> seen{vault::kPasswordRootId, vault::kFileRootId};
    std::cout << vault::kPasswordRootId << "  " << _("Password library") << "\n";
    PrintGroupTree(v, vault::kPasswordRootId, 1, &seen);
    std::cout << vault::kFileRootId << "  " << _("File library") << "\n";
    PrintGroupTree(v, vault::kFileRootId, 1, &seen);
    return kExitOk;
}

int CmdAddGroup(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("add-group", words, {"--parent", "--unlock-file"}, kOpenFlagOptions, 2, 2,
                      &args))
        return kExitUsage;
    int parent = 0;
    std::string error;
    // This presence check comes first because IntValue falls back to its default. Without it, a
    // missing --parent would silently become 0.
    if (!args.Value("--parent")) return UsageError("add-group", _("--parent ID is required"));
    if (!args.IntValue("--parent", 0, &parent, &error)) return UsageError("add-group", error);
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    // The roots are accepted as parents by id, without a FindGroup lookup.
    if (parent != vault::kPasswordRootId && parent != vault::kFileRootId && !v.FindGroup(parent)) {
        Complain(Fmt(_("no group with id {}"), {std::to_string(parent)}));
        return kExitRefused;
    }
    std::string why;
    // CheckGroupName returns the name to store, or an empty string with the reason in `why`. The
    // fourth argument is the group being renamed, which a new group does not have.
    std::string name = CheckGroupName(v, parent, args.positional()[1], nullptr, &why);
    if (name.empty()) {
        Complain(why);
        return kExitRefused;
    }
    // A replaced vault may give the group another number than asked for.
    const vault::GroupRecord* added = v.AddGroup(v.NextGroupId(), parent, name);
    // Saved receives whether AddGroup produced a record, and `added` is dereferenced only after
    // Saved reports kExitOk.
    if (int rc = Saved(v, added != nullptr); rc != kExitOk) return rc;
    // The id printed is the one on the stored record, which can differ from the one passed to
    // AddGroup.
    std::cout << added->id << "\n";
    return kExitOk;
}

int CmdRenameGroup(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("rename-group", words, kOpenValueOptions, kOpenFlagOptions, 3, 3, &args))
        return kExitUsage;
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    const vault::GroupRecord* g = GroupArg(v, args.positional()[1]);
    if (!g) return kExitRefused;
    std::string why;
    // The new name is checked among the siblings under the group's current parent. The group
    // itself is passed so its own name does not count as a clash.
    std::string name = CheckGroupName(v, g->parentId, args.positional()[2], g, &why);
    if (name.empty()) {
        Complain(why);
        return kExitRefused;
    }
    return Saved(v, v.RenameGroup(g, name));
}

int CmdRmGroup(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("rm-group", words, kOpenValueOptions, kOpenFlagOptions, 2, 2, &args))
        return kExitUsage;
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    const vault::GroupRecord* g = GroupArg(v, args.positional()[1]);
    if (!g) return kExitRefused;
    // GroupArg has already refused unknown ids and roots, so only an existing non-root group
    // reaches DeleteGroup.
    return Saved(v, v.DeleteGroup(g));
}

}  // namespace cli
