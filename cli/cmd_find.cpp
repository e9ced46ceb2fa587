// show, search: finding entries of the password library.
#include <iostream>
#include <unordered_map>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/json_out.h"
#include "cli/library.h"
#include "cli/session.h"
#include "cli/text_out.h"
#include "vault/entry_search.h"
#include "vault/stored_text.h"

namespace cli {

// Output is printed even when the entry reads only in part: the readable fields are shown, and the
// exit code becomes kExitRefused. The command takes the vault path and, optionally, one more
// positional.
int CmdShow(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("show", words, {"--title", "--group", "--unlock-file"},
                      {"--password-stdin", "--show-password", "--json"}, 1, 2, &args))
        return kExitUsage;
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    int index = -1;
    // The index from ChooseEntry is used without a further range check. That relies on ChooseEntry
    // returning kExitOk only for a valid position in EntryTable(v).
    if (int rc = ChooseEntry(v, args, "show", &index); rc != kExitOk) return rc;
    const vault::PasswordEntry& e = *EntryTable(v)[static_cast<size_t>(index)];
    EntryText t;
    std::string problems;
    int rc = kExitOk;
    // A partial read does not stop the command: whatever was read is still printed, with the
    // problems in the JSON, and only the exit code records the failure.
    if (!ReadEntry(v, e, &t, &problems)) {
        Complain(Fmt(_("entry {} cannot be read in full: {}"), {std::to_string(index), problems}));
        rc = kExitRefused;
    }
    const bool show = args.Has("--show-password");
    if (args.Has("--json")) {
        PrintJson(EntryJson(index, e, t, problems, show));
        return rc;
    }
    const vault::GroupRecord* g = v.FindGroup(e.groupId);
    std::string group = std::to_string(e.groupId);
    if (g) group += " (" + Printable(Text(g->name)) + ")";
    // This test is separate from the FindGroup lookup. A root id gets the library label, and if
    // FindGroup also returned a record for it, both names are appended.
    if (e.groupId == vault::kPasswordRootId) group += " (" + std::string(_("Password library")) + ")";
    auto line = [](const char* label, const std::string& value) {
        std::cout << Fmt(label, {value}) << "\n";
    };
    line(_("Index:    {}"), std::to_string(index));
    line(_("Group:    {}"), group);
    line(_("Title:    {}"), Printable(t.title));
    line(_("User:     {}"), Printable(t.user));
    // An empty password prints empty rather than "********", so the mask never suggests that a
    // password exists.
    line(_("Password: {}"),
         show ? Printable(t.password) : (t.password.empty() ? "" : "********"));
    line(_("Address:  {}"), Printable(t.address));
    line(_("Note:     {}"), Printable(t.note));
    line(_("Created:  {}"), Printable(vault::TimeStampText(e.created)));
    return rc;
}

// The first positional is the vault path, and every further positional is a word of the query, so
// at least one word is required.
int CmdSearch(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("search", words, kOpenValueOptions, {"--password-stdin", "--json"}, 2,
                      SIZE_MAX, &args))
        return kExitUsage;
    std::string query;
    // Each word is followed by a space, so "mail work" becomes the query "mail work " with a
    // trailing space.
    for (size_t i = 1; i < args.positional().size(); ++i) query += args.positional()[i] + " ";
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    vault::EntrySearch search;
    const std::vector<const vault::PasswordEntry*> hits = search.Find(v, query);
    search.Invalidate();
    std::unordered_map<const vault::PasswordEntry*, int> index_of;
    int i = 0;
    // Hits come back as pointers, so this map gives each entry its position in v.entries(). The
    // printed index is then the same number that show takes.
    for (const vault::PasswordEntry& e : v.entries()) index_of[&e] = i++;
    const bool json = args.Has("--json");
    Json::Value list(Json::arrayValue);
    int rc = kExitOk;
    for (const vault::PasswordEntry* e : hits) {
        EntryText t;
        std::string problems;
        const int index = index_of[e];
        if (!ReadEntry(v, *e, &t, &problems)) {
            Complain(Fmt(_("entry {} cannot be read in full: {}"), {std::to_string(index), problems}));
            rc = kExitRefused;
        }
        if (json)
            list.append(EntryJson(index, *e, t, problems, false));
        else
            std::cout << EntryLine(index, *e, t, false) << "\n";
    }
    // In JSON mode the list is printed even when it is empty, as "[]", before the no-match
    // complaint.
    if (json) PrintJson(list);
    // An empty result is treated as a refusal, so scripts can tell "no match" from a match by the
    // exit code alone.
    if (hits.empty()) {
        Complain(_("no entry matches"));
        return kExitRefused;
    }
    return rc;
}

}  // namespace cli
