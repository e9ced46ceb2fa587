/*
 * Serves the entry and group commands. ReadEntry decodes an entry's title, address and note and
 * decrypts its user name and password into an EntryText, whose destructor zeroes the two secrets;
 * EntryJson and EntryLine then render that text. ChooseEntry turns either an INDEX word, checked
 * by EntryIndexArg, or a --title, optionally limited to a group that IsPasswordGroup accepts, into
 * a position in the vault's entry list. CheckGroupName trims a name with TrimName and compares it
 * with its siblings' names read through Text. Refusals are printed here through Complain or
 * UsageError and come back as exit statuses.
 */
#include "cli/library.h"

#include <algorithm>
#include <iostream>

#include "cli/i18n.h"
#include "cli/commands.h"
#include "cli/report.h"
#include "cli/text_out.h"
#include "platform/ascii.h"
#include "vault/stored_text.h"

namespace cli {

// Only the user name and password are overwritten, each filled with NUL over its current length;
// title, address and note are left as they are.
EntryText::~EntryText() {
    for (std::string* s : {&user, &password}) std::fill(s->begin(), s->end(), '\0');
}

bool ReadEntry(vault::Vault& v, const vault::PasswordEntry& e, EntryText* out,
               std::string* problems) {
    problems->clear();
    // Puts the placeholder in the field and appends "the FIELD WHY" to *problems, so two failures
    // read "the title …; the password …".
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
        // On a failed decode, `fail` overwrites the field with the placeholder, so `out` never
        // keeps a partly decoded value.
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
        // last_error() is read right after the failing call, so the reason belongs to this field.
        // The user name is tried before the password, which fixes their order in *problems.
        if (!v.DecryptField(f.cipher, f.text)) fail(f.field, Reason(v.last_error()), f.text);
    }
    // `out` is filled either way, placeholders included, so a caller can still print an entry that
    // fails here.
    return problems->empty();
}

Json::Value EntryJson(int index, const vault::PasswordEntry& e, const EntryText& t,
                      const std::string& problems, bool show_password) {
    Json::Value j;
    j["index"] = index;
    j["group"] = e.groupId;
    j["title"] = t.title;
    j["user"] = t.user;
    // Without show_password the "password" key is absent, not empty. "unreadable" is present only
    // when some field failed.
    if (show_password) j["password"] = t.password;
    j["address"] = t.address;
    j["note"] = t.note;
    j["created"] = vault::TimeStampText(e.created);
    if (!problems.empty()) j["unreadable"] = problems;
    return j;
}

std::string EntryLine(int index, const vault::PasswordEntry& e, const EntryText& t,
                      bool show_password) {
    // A hidden password shows as eight asterisks whatever its length, and an empty one shows as
    // empty. The listing thus tells whether a password is set without revealing how long it is.
    std::string shown = show_password ? t.password : (t.password.empty() ? "" : "********");
    return std::to_string(index) + "\t" + Fmt(_("group {}"), {std::to_string(e.groupId)}) + "\t" +
           Printable(t.title) + "\t" + Printable(t.user) + "\t" + Printable(shown) + "\t" +
           Printable(t.address) + "\t" + Printable(t.note) + "\t" +
           Printable(vault::TimeStampText(e.created));
}

// Position i of the result is entry index i, the same numbering that EntryIndexArg and ChooseEntry
// use.
std::vector<const vault::PasswordEntry*> EntryTable(const vault::Vault& v) {
    std::vector<const vault::PasswordEntry*> table;
    table.reserve(v.entries().size());
    for (const vault::PasswordEntry& e : v.entries()) table.push_back(&e);
    return table;
}

// Indices run from 0 to count-1. For example, "3" with count 3 is refused as "no entry 3 (the
// vault has 3)". Negative or non-numeric text gets the other message, and both print before
// returning -1.
int EntryIndexArg(const std::string& text, size_t count) {
    int index = -1;
    if (!ParseInt(text, &index) || index < 0) {
        Complain(Fmt(_("an entry index is a whole number from 0, not \"{}\""), {text}));
        return -1;
    }
    if (static_cast<size_t>(index) >= count) {
        Complain(Fmt(_("no entry {} (the vault has {})"), {text, std::to_string(count)}));
        return -1;
    }
    return index;
}

// by_index holds when a second positional word exists, the first being the vault. Exactly one way
// of naming the entry is allowed, so both or neither is a usage error.
int ChooseEntry(vault::Vault& v, const Args& args, const char* command, int* index) {
    const auto title = args.Value("--title");
    const bool by_index = args.positional().size() >= 2;
    if (by_index == title.has_value())
        return UsageError(command, _("name the entry by INDEX or by --title, not both"));
    if (args.Has("--group") && !title)
        return UsageError(command, _("--group goes with --title"));
    if (by_index) {
        *index = EntryIndexArg(args.positional()[1], v.entries().size());
        return *index < 0 ? kExitRefused : kExitOk;
    }
    // `group` stays 0 when --group is absent and is checked only when given. A malformed --group
    // value makes IntValue fail, which is a usage error.
    int group = 0;
    std::string error;
    if (!args.IntValue("--group", 0, &group, &error)) return UsageError(command, error);
    if (args.Has("--group") && !IsPasswordGroup(v, group)) {
        Complain(Fmt(_("group {} is not a group of the password library"), {std::to_string(group)}));
        return kExitRefused;
    }
    std::vector<std::pair<int, const vault::PasswordEntry*>> found;
    int i = 0;
    // `i` counts every entry, matched or not, so `found` holds list positions. Titles that do not
    // decode never match, and the comparison is exact and case-sensitive.
    for (const vault::PasswordEntry& e : v.entries()) {
        std::string t;
        if ((!args.Has("--group") || e.groupId == group) && vault::DecodeText(e.title, &t).ok() &&
            t == *title)
            found.emplace_back(i, &e);
        ++i;
    }
    if (found.empty()) {
        Complain(Fmt(_("no entry titled \"{}\""), {*title}));
        return kExitRefused;
    }
    // Nothing is chosen when the title is ambiguous. Each candidate's index and group are listed
    // so the command can be rerun with INDEX.
    if (found.size() > 1) {
        Complain(Fmt(_("{} entries are titled \"{}\"; name one by its index:"),
                     {std::to_string(found.size()), *title}));
        for (auto& [n, e] : found)
            Complain("  " + Fmt(_("entry {} in group {}"), {std::to_string(n), std::to_string(e->groupId)}));
        return kExitRefused;
    }
    *index = found[0].first;
    return kExitOk;
}

// The password root itself counts. Any other id must name an existing group whose root is the
// password root, so file-library groups and unknown ids are refused.
bool IsPasswordGroup(const vault::Vault& v, int group) {
    return group == vault::kPasswordRootId ||
           (v.FindGroup(group) && v.RootOf(group) == vault::kPasswordRootId);
}

std::string Text(const std::string& stored) {
    std::string utf8;
    if (!vault::DecodeText(stored, &utf8).ok()) return _("(unreadable text)");
    return utf8;
}

// Only spaces and tabs are removed. For example, " \tWork \t" becomes "Work", and an all-blank
// name becomes "".
std::string TrimName(const std::string& name) {
    size_t b = name.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = name.find_last_not_of(" \t");
    return name.substr(b, e - b + 1);
}

// Clashes are looked for only among groups with the same parent, ignoring ASCII case, so "work" is
// refused beside "Work". `self` is skipped, which lets a group be renamed to a case variant of its
// own name.
std::string CheckGroupName(const vault::Vault& v, int32_t parentId, const std::string& raw,
                           const vault::GroupRecord* self, std::string* why) {
    std::string name = TrimName(raw);
    if (name.empty()) {
        *why = _("the group name is empty");
        return "";
    }
    for (const vault::GroupRecord& g : v.groups()) {
        if (&g != self && g.parentId == parentId &&
            platform::EqualIgnoringAsciiCase(Text(g.name), name)) {
            *why = Fmt(_("a group named \"{}\" already exists there"), {name});
            return "";
        }
    }
    return name;
}

}  // namespace cli
