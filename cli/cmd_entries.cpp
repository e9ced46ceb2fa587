// entries, add-entry, edit-entry, rm-entry.
#include <iostream>

#include "cli/commands.h"
#include "cli/json_out.h"
#include "cli/session.h"
#include "vault/stored_text.h"

namespace cli {
namespace {

const std::set<std::string> kFieldOptions = {"--title", "--user", "--address", "--note",
                                             "--unlock-file"};

// The five fields of an entry as UTF-8.
struct EntryText {
    std::string title, user, password, address, note;
};

bool ReadEntry(vault::Vault& v, const vault::PasswordEntry& e, EntryText* out) {
    return vault::DecodeText(e.title, &out->title).ok() &&
           vault::DecodeText(e.address, &out->address).ok() &&
           vault::DecodeText(e.note, &out->note).ok() && v.DecryptField(e.userName, &out->user) &&
           v.DecryptField(e.password, &out->password);
}

// Overwrites the fields the command line gives; reads --password's value
// from the secret source. False when that read fails.
bool ApplyFieldOptions(const Args& args, SecretSource& secrets, EntryText* t) {
    if (auto x = args.Value("--title")) t->title = *x;
    if (auto x = args.Value("--user")) t->user = *x;
    if (auto x = args.Value("--address")) t->address = *x;
    if (auto x = args.Value("--note")) t->note = *x;
    if (args.Has("--password")) {
        std::string error;
        if (!secrets.ReadNew("Entry password: ", &t->password, &error)) {
            Complain(error);
            return false;
        }
    }
    return true;
}

// The entry at position `text` of the vault's entry list, or nullptr (printed).
const vault::PasswordEntry* EntryArg(const vault::Vault& v, const std::string& text) {
    int index = -1;
    if (!ParseInt(text, &index) || index < 0) {
        Complain("an entry index is a whole number from 0, not \"" + text + "\"");
        return nullptr;
    }
    int i = 0;
    for (const vault::PasswordEntry& e : v.entries()) {
        if (i++ == index) return &e;
    }
    Complain("no entry " + text + " (the vault has " + std::to_string(v.entries().size()) + ")");
    return nullptr;
}

bool IsPasswordGroup(const vault::Vault& v, int group) {
    return group == vault::kPasswordRootId ||
           (v.FindGroup(group) && v.RootOf(group) == vault::kPasswordRootId);
}

}  // namespace

int CmdEntries(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("entries", words, {"--group", "--unlock-file"},
                      {"--password-stdin", "--show-passwords", "--json"}, 1, 1, &args))
        return kExitUsage;
    int group = 0;
    std::string error;
    if (!args.IntValue("--group", 0, &group, &error)) return UsageError("entries", error);
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    const bool show = args.Has("--show-passwords");
    Json::Value list(Json::arrayValue);
    int index = -1;
    for (const vault::PasswordEntry& e : v.entries()) {
        ++index;
        if (args.Has("--group") && e.groupId != group) continue;
        EntryText t;
        if (!ReadEntry(v, e, &t)) {
            Complain("entry " + std::to_string(index) +
                     " cannot be read: " + v.last_error().ToString());
            return kExitRefused;
        }
        std::string shown = show ? t.password : (t.password.empty() ? "" : "********");
        if (args.Has("--json")) {
            Json::Value j;
            j["index"] = index;
            j["group"] = e.groupId;
            j["title"] = t.title;
            j["user"] = t.user;
            if (show) j["password"] = t.password;
            j["address"] = t.address;
            j["note"] = t.note;
            j["created"] = vault::TimeStampText(e.created);
            list.append(j);
        } else {
            std::cout << index << "\tgroup " << e.groupId << "\t" << t.title << "\t" << t.user
                      << "\t" << shown << "\t" << t.address << "\t" << t.note << "\t"
                      << vault::TimeStampText(e.created) << "\n";
        }
    }
    if (args.Has("--json")) PrintJson(list);
    return kExitOk;
}

int CmdAddEntry(const std::vector<std::string>& words) {
    Args args;
    std::set<std::string> values = kFieldOptions;
    values.insert("--group");
    if (!ParseCommand("add-entry", words, values, {"--password-stdin", "--password"}, 1, 1, &args))
        return kExitUsage;
    int group = vault::kPasswordRootId;
    std::string error;
    if (!args.IntValue("--group", group, &group, &error)) return UsageError("add-entry", error);
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    if (!IsPasswordGroup(v, group)) {
        Complain("group " + std::to_string(group) + " is not a group of the password library");
        return kExitRefused;
    }
    EntryText t;
    if (!ApplyFieldOptions(args, secrets, &t)) return kExitRefused;
    if (!v.AddEntry(group, t.title, t.user, t.password, t.address, t.note)) {
        Complain(v.last_error().ToString());
        return kExitRefused;
    }
    std::cout << v.entries().size() - 1 << "\n";
    return kExitOk;
}

int CmdEditEntry(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("edit-entry", words, kFieldOptions, {"--password-stdin", "--password"}, 2, 2,
                      &args))
        return kExitUsage;
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    const vault::PasswordEntry* e = EntryArg(v, args.positional()[1]);
    if (!e) return kExitRefused;
    EntryText t;
    if (!ReadEntry(v, *e, &t)) {
        Complain("the entry cannot be read: " + v.last_error().ToString());
        return kExitRefused;
    }
    if (!ApplyFieldOptions(args, secrets, &t)) return kExitRefused;
    if (!v.EditEntry(e, t.title, t.user, t.password, t.address, t.note)) {
        Complain(v.last_error().ToString());
        return kExitRefused;
    }
    return kExitOk;
}

int CmdRmEntry(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("rm-entry", words, kOpenValueOptions, kOpenFlagOptions, 2, 2, &args))
        return kExitUsage;
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    const vault::PasswordEntry* e = EntryArg(v, args.positional()[1]);
    if (!e) return kExitRefused;
    if (!v.DeleteEntry(e)) {
        Complain(v.last_error().ToString());
        return kExitRefused;
    }
    return kExitOk;
}

}  // namespace cli
