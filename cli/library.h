#pragma once

// What the commands on entries and groups share: reading an entry's fields,
// finding an entry by index or title, checking groups and group names.

#include <json/json.h>

#include <string>
#include <vector>

#include "cli/args.h"
#include "vault/vault.h"

namespace cli {

// The five fields of an entry as UTF-8.
struct EntryText {
    std::string title, user, password, address, note;
    ~EntryText();  // wipes the secrets
};

// Reads every field of an entry that can be read. A field that cannot is
// shown as "(unreadable)"; *problems (joined with "; ") says which and why.
// True when every field was read.
bool ReadEntry(vault::Vault& v, const vault::PasswordEntry& e, EntryText* out,
               std::string* problems);

// An entry as `entries`, `show` and `search` print it: JSON, or one line of
// tab-separated fields; the password only with `show_password`.
Json::Value EntryJson(int index, const vault::PasswordEntry& e, const EntryText& t,
                      const std::string& problems, bool show_password);
std::string EntryLine(int index, const vault::PasswordEntry& e, const EntryText& t,
                      bool show_password);

// The position in the vault's entry list of every entry, in list order.
std::vector<const vault::PasswordEntry*> EntryTable(const vault::Vault& v);

// Parses an entry index for a list of `count` entries; prints the refusal
// and gives -1 when it is no index of that list.
int EntryIndexArg(const std::string& text, size_t count);

// The entry the command line names: INDEX (the first positional word after
// the vault) or --title T [--group ID]. Several entries with that title are
// listed and refused. Returns an exit status; on kExitOk *index is set.
int ChooseEntry(vault::Vault& v, const Args& args, const char* command, int* index);

bool IsPasswordGroup(const vault::Vault& v, int group);

// Group names are trimmed of blanks and tabs at both ends, nothing else.
std::string TrimName(const std::string& name);
// A stored text as UTF-8, or "(unreadable text)".
std::string Text(const std::string& stored);
// Checks a new group name under `parentId` (ignoring `self`, the group being
// renamed). Returns the trimmed name, or "" with *why when refused.
std::string CheckGroupName(const vault::Vault& v, int32_t parentId, const std::string& raw,
                           const vault::GroupRecord* self, std::string* why);

}  // namespace cli
