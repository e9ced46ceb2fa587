// groups, add-group, rename-group, rm-group.
#include <iostream>
#include <map>

#include "cli/commands.h"
#include "cli/json_out.h"
#include "cli/messages.h"
#include "cli/session.h"
#include "platform/ascii.h"
#include "vault/stored_text.h"

namespace cli {
namespace {

std::string Text(const std::string& stored) {
    std::string utf8;
    if (!vault::DecodeText(stored, &utf8).ok()) return "(unreadable text)";
    return utf8;
}

// Group names are trimmed of blanks and tabs at both ends, nothing else.
std::string TrimName(const std::string& name) {
    size_t b = name.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = name.find_last_not_of(" \t");
    return name.substr(b, e - b + 1);
}

// Checks a new group name under `parentId` (ignoring `self`, the group being
// renamed). Prints the refusal; returns the trimmed name or "" when refused.
std::string CheckGroupName(const vault::Vault& v, int32_t parentId, const std::string& raw,
                           const vault::GroupRecord* self) {
    std::string name = TrimName(raw);
    if (name.empty()) {
        Complain(msg::kGroupNameEmpty);
        return "";
    }
    for (const vault::GroupRecord& g : v.groups()) {
        if (&g != self && g.parentId == parentId &&
            platform::EqualIgnoringAsciiCase(Text(g.name), name)) {
            Complain(msg::kGroupNameTaken);
            return "";
        }
    }
    return name;
}

const vault::GroupRecord* GroupArg(const vault::Vault& v, const std::string& text) {
    int id = 0;
    if (!ParseInt(text, &id)) {
        Complain("a group id is a whole number, not \"" + text + "\"");
        return nullptr;
    }
    const vault::GroupRecord* g = v.FindGroup(id);
    if (!g) Complain("no group with id " + text + (id == 1 || id == 2 ? " (a library root)" : ""));
    return g;
}

Json::Value GroupTreeJson(const vault::Vault& v, int32_t parent) {
    Json::Value list(Json::arrayValue);
    for (const vault::GroupRecord& g : v.groups()) {
        if (g.parentId != parent || g.id == parent) continue;
        Json::Value node;
        node["id"] = g.id;
        node["name"] = Text(g.name);
        node["created"] = vault::TimeStampText(g.created);
        node["children"] = GroupTreeJson(v, g.id);
        list.append(node);
    }
    return list;
}

void PrintGroupTree(const vault::Vault& v, int32_t parent, int depth) {
    for (const vault::GroupRecord& g : v.groups()) {
        if (g.parentId != parent || g.id == parent || depth > 64) continue;
        std::cout << std::string(2 * depth, ' ') << g.id << "  " << Text(g.name) << "\n";
        PrintGroupTree(v, g.id, depth + 1);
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
        out["passwordLibrary"] = GroupTreeJson(v, vault::kPasswordRootId);
        out["fileLibrary"] = GroupTreeJson(v, vault::kFileRootId);
        PrintJson(out);
        return kExitOk;
    }
    std::cout << vault::kPasswordRootId << "  Password library\n";
    PrintGroupTree(v, vault::kPasswordRootId, 1);
    std::cout << vault::kFileRootId << "  File library\n";
    PrintGroupTree(v, vault::kFileRootId, 1);
    return kExitOk;
}

int CmdAddGroup(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("add-group", words, {"--parent", "--unlock-file"}, kOpenFlagOptions, 2, 2,
                      &args))
        return kExitUsage;
    int parent = 0;
    std::string error;
    if (!args.Value("--parent")) return UsageError("add-group", "--parent ID is required");
    if (!args.IntValue("--parent", 0, &parent, &error)) return UsageError("add-group", error);
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    if (parent != vault::kPasswordRootId && parent != vault::kFileRootId && !v.FindGroup(parent)) {
        Complain("no group with id " + std::to_string(parent));
        return kExitRefused;
    }
    std::string name = CheckGroupName(v, parent, args.positional()[1], nullptr);
    if (name.empty()) return kExitRefused;
    int32_t id = v.NextGroupId();
    if (!v.AddGroup(id, parent, name)) {
        Complain(v.last_error().ToString());
        return kExitRefused;
    }
    std::cout << id << "\n";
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
    std::string name = CheckGroupName(v, g->parentId, args.positional()[2], g);
    if (name.empty()) return kExitRefused;
    if (!v.RenameGroup(g, name)) {
        Complain(v.last_error().ToString());
        return kExitRefused;
    }
    return kExitOk;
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
    if (!v.DeleteGroup(g)) {
        Complain(v.last_error().ToString());
        return kExitRefused;
    }
    return kExitOk;
}

}  // namespace cli
