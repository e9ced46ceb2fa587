// entries, add-entry, edit-entry, rm-entry.
#include <iostream>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/json_out.h"
#include "cli/session.h"
#include "cli/text_out.h"
#include "vault/stored_text.h"

namespace cli {
namespace {

const std::set<std::string> kFieldOptions = {"--title", "--user", "--address", "--note",
                                             "--unlock-file"};

// The five fields of an entry as UTF-8.
struct EntryText {
    std::string title, user, password, address, note;
};

// Reads every field of an entry that can be read. A field that cannot is
// shown as "(unreadable)"; *problems (joined with "; ") says which and why.
// True when every field was read.
bool ReadEntry(vault::Vault& v, const vault::PasswordEntry& e, EntryText* out,
               std::string* problems) {
    problems->clear();
    auto fail = [&](const char* field, const std::string& why, std::string* text) {
        *text = _("(unreadable)");
        if (!problems->empty()) *problems += "; ";
        *problems += Fmt(_("the {} {}"), {_(field), why});
    };
    struct Plain {
        const char* field;
        const std::string& stored;
        std::string* text;
    };
    for (const Plain& f : {Plain{"title", e.title, &out->title},
                           Plain{"address", e.address, &out->address},
                           Plain{"note", e.note, &out->note}}) {
        if (!vault::DecodeText(f.stored, f.text).ok())
            fail(f.field, _("is not text in the vault's encoding"), f.text);
    }
    struct Secret {
        const char* field;
        const std::string& cipher;
        std::string* text;
    };
    for (const Secret& f : {Secret{"user name", e.userName, &out->user},
                            Secret{"password", e.password, &out->password}}) {
        if (!v.DecryptField(f.cipher, f.text)) fail(f.field, Reason(v.last_error()), f.text);
    }
    return problems->empty();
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
        if (!secrets.ReadNew(_("Entry password: "), &t->password, &error)) {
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
        Complain(Fmt(_("an entry index is a whole number from 0, not \"{}\""), {text}));
        return nullptr;
    }
    int i = 0;
    for (const vault::PasswordEntry& e : v.entries()) {
        if (i++ == index) return &e;
    }
    Complain(Fmt(_("no entry {} (the vault has {})"), {text, std::to_string(v.entries().size())}));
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
    if (args.Has("--group") && !IsPasswordGroup(v, group)) {
        Complain(Fmt(_("group {} is not a group of the password library"), {std::to_string(group)}));
        return kExitRefused;
    }
    const bool show = args.Has("--show-passwords");
    const bool json = args.Has("--json");
    Json::Value list(Json::arrayValue);
    int index = -1;
    int rc = kExitOk;
    for (const vault::PasswordEntry& e : v.entries()) {
        ++index;
        if (args.Has("--group") && e.groupId != group) continue;
        EntryText t;
        std::string problems;
        if (!ReadEntry(v, e, &t, &problems)) {
            // The readable rest is shown; the status tells a script.
            Complain(Fmt(_("entry {} cannot be read in full: {}"), {std::to_string(index), problems}));
            rc = kExitRefused;
        }
        std::string shown = show ? t.password : (t.password.empty() ? "" : "********");
        if (json) {
            Json::Value j;
            j["index"] = index;
            j["group"] = e.groupId;
            j["title"] = t.title;
            j["user"] = t.user;
            if (show) j["password"] = t.password;
            j["address"] = t.address;
            j["note"] = t.note;
            j["created"] = vault::TimeStampText(e.created);
            if (!problems.empty()) j["unreadable"] = problems;
            list.append(j);
        } else {
            std::cout << index << "\t" << Fmt(_("group {}"), {std::to_string(e.groupId)}) << "\t"
                      << Printable(t.title) << "\t" << Printable(t.user) << "\t"
                      << Printable(shown) << "\t" << Printable(t.address) << "\t"
                      << Printable(t.note) << "\t" << Printable(vault::TimeStampText(e.created))
                      << "\n";
        }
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
    if (int rc = Saved(v, v.AddEntry(group, t.title, t.user, t.password, t.address, t.note));
        rc != kExitOk)
        return rc;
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
