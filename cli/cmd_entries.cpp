// entries, add-entry, edit-entry, mv-entry, rm-entry.
#include <iostream>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/json_out.h"
#include "cli/library.h"
#include "cli/session.h"
#include "cli/text_out.h"
#include "vault/stored_text.h"

namespace cli {
namespace {

// Value options shared by add-entry and edit-entry. --password is a flag whose value comes from
// the secret source, and add-entry adds --group.
const std::set<std::string> kFieldOptions = {"--title", "--user", "--address", "--note",
                                             "--unlock-file"};

// Overwrites the fields the command line gives; reads --password's value
// from the secret source. False when that read fails.
bool ApplyFieldOptions(const Args& args, SecretSource& secrets, EntryText* t) {
    // Only options that are present overwrite a field; absent ones keep what t already holds,
    // which is the stored text for edit-entry or empty for add-entry.
    if (auto x = args.Value("--title")) t->title = *x;
    if (auto x = args.Value("--user")) t->user = *x;
    if (auto x = args.Value("--address")) t->address = *x;
    if (auto x = args.Value("--note")) t->note = *x;
    if (args.Has("--password")) {
        std::string error;
        if (!secrets.ReadNew(_("Entry password: "), &t->password, &error)) {
            Complain(error);
            return false;
        }
    }
    return true;
}

// The entry at position `text` of the vault's entry list, or nullptr (printed).
const vault::PasswordEntry* EntryArg(const vault::Vault& v, const std::string& text) {
    // The table is built again on every call; a negative index means the text named no position,
    // and the reason was already printed.
    const std::vector<const vault::PasswordEntry*> table = EntryTable(v);
    const int index = EntryIndexArg(text, table.size());
    return index < 0 ? nullptr : table[static_cast<size_t>(index)];
}

}  // namespace

int CmdEntries(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("entries", words, {"--group", "--unlock-file"},
                      {"--password-stdin", "--show-passwords", "--json"}, 1, 1, &args))
        return kExitUsage;
    // group is used only when --group is present, so this 0 never filters on its own.
    int group = 0;
    std::string error;
    if (!args.IntValue("--group", 0, &group, &error)) return UsageError("entries", error);
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    if (args.Has("--group") && !IsPasswordGroup(v, group)) {
        Complain(Fmt(_("group {} is not a group of the password library"), {std::to_string(group)}));
        return kExitRefused;
    }
    const bool show = args.Has("--show-passwords");
    const bool json = args.Has("--json");
    Json::Value list(Json::arrayValue);
    int index = -1;
    int rc = kExitOk;
    // index counts every entry, including those the group filter skips, so a filtered listing
    // still shows each entry's position in v.entries().
    for (const vault::PasswordEntry& e : v.entries()) {
        ++index;
        if (args.Has("--group") && e.groupId != group) continue;
        EntryText t;
        std::string problems;
        if (!ReadEntry(v, e, &t, &problems)) {
            // The readable rest is shown; the status tells a script.
            Complain(Fmt(_("entry {} cannot be read in full: {}"), {std::to_string(index), problems}));
            // The loop goes on after a failure; rc stays refused for the rest of the run.
            rc = kExitRefused;
        }
        if (json)
            list.append(EntryJson(index, e, t, problems, show));
        else
            std::cout << EntryLine(index, e, t, show) << "\n";
    }
    if (json) PrintJson(list);
    return rc;
}

int CmdAddEntry(const std::vector<std::string>& words) {
    Args args;
    std::set<std::string> values = kFieldOptions;
    values.insert("--group");
    if (!ParseCommand("add-entry", words, values, {"--password-stdin", "--password"}, 1, 1, &args))
        return kExitUsage;
    // The password-library root is the default when --group is absent; IntValue takes that default
    // as its second argument.
    int group = vault::kPasswordRootId;
    std::string error;
    if (!args.IntValue("--group", group, &group, &error)) return UsageError("add-entry", error);
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    if (!IsPasswordGroup(v, group)) {
        Complain(Fmt(_("group {} is not a group of the password library"), {std::to_string(group)}));
        return kExitRefused;
    }
    EntryText t;
    if (!ApplyFieldOptions(args, secrets, &t)) return kExitRefused;
    // Saved checks what AddEntry returned and reports any failure; only an OK status reaches the
    // print below.
    if (int rc = Saved(v, v.AddEntry(group, t.title, t.user, t.password, t.address, t.note));
        rc != kExitOk)
        return rc;
    // The new entry's position is printed as the last index of entries(), e.g. 5 after adding to a
    // list of five.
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
    std::string problems;
    if (!ReadEntry(v, *e, &t, &problems)) {
        // Saving would replace what cannot be read with the marker.
        Complain(Fmt(_("entry {} cannot be read in full, so it is not changed: {}"),
                     {args.positional()[1], problems}));
        return kExitRefused;
    }
    // Applied after the read, so fields the command line leaves out keep their stored values.
    if (!ApplyFieldOptions(args, secrets, &t)) return kExitRefused;
    return Saved(v, v.EditEntry(e, t.title, t.user, t.password, t.address, t.note));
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
    return Saved(v, v.DeleteEntry(e));
}

}  // namespace cli

namespace cli {

int CmdMvEntry(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("mv-entry", words, {"--group", "--unlock-file"}, kOpenFlagOptions, 2, 2,
                      &args))
        return kExitUsage;
    int group = 0;
    std::string error;
    // Checked before IntValue, whose default of 0 would otherwise make a missing --group look like
    // group 0.
    if (!args.Has("--group")) return UsageError("mv-entry", _("--group ID is required"));
    if (!args.IntValue("--group", 0, &group, &error)) return UsageError("mv-entry", error);
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    const vault::PasswordEntry* e = EntryArg(v, args.positional()[1]);
    if (!e) return kExitRefused;
    // The entry is looked up before the group is checked, so a bad index is reported first.
    if (!IsPasswordGroup(v, group)) {
        Complain(Fmt(_("group {} is not a group of the password library"), {std::to_string(group)}));
        return kExitRefused;
    }
    // Unlike the other commands, the outcome is read through last_error rather than Saved, and
    // ExitFor picks the exit status from it.
    if (!v.MoveEntry(e, group)) {
        Complain(Reason(v.last_error()));
        return ExitFor(v.last_error());
    }
    return kExitOk;
}

}  // namespace cli
