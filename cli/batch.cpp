/*
 * Applies JSON lines to a vault, one line per call. Each line is an object whose "op" picks
 * adding, editing, removing or moving an entry, or adding a group. BatchLines parses the text with
 * a strict reader and hands the object to Batch, which checks keys and types, calls the vault and
 * leaves a reason in error when a line fails. Entries are named by their position in table, taken
 * from EntryTable when BatchLines is built and kept in step as lines add or remove entries, so an
 * index in a later line refers to the list as earlier lines left it.
 */
#include "cli/batch.h"

#include <set>

#include "cli/i18n.h"
#include "cli/library.h"

namespace cli {
namespace {

// The keys each operation takes.
const std::set<std::string> kEntryFields = {"title", "user", "password", "address", "note"};

struct Batch {
    vault::Vault& v;
    std::vector<const vault::PasswordEntry*> table;  // the entry list by index
    std::string error;                              // why the current line fails

    bool Fail(std::string why) {
        error = std::move(why);
        return false;
    }

    // allowed is taken by value so "op" can be added without touching the caller's set. Any key
    // outside it fails the line before the vault is touched.
    bool CheckKeys(const Json::Value& line, std::set<std::string> allowed) {
        allowed.insert("op");
        for (const std::string& key : line.getMemberNames()) {
            if (!allowed.count(key)) return Fail(Fmt(_("unknown key \"{}\""), {key}));
        }
        return true;
    }

    // A missing optional key leaves *out as the caller set it, which is how add-entry defaults to
    // the root group. A text such as "3" fails the isInt check.
    bool Int(const Json::Value& line, const char* key, bool required, int* out) {
        const Json::Value& x = line[key];
        if (x.isNull() && !required) return true;
        if (x.isNull()) return Fail(Fmt(_("\"{}\" is missing"), {key}));
        if (!x.isInt()) return Fail(Fmt(_("\"{}\" must be a whole number"), {key}));
        *out = x.asInt();
        return true;
    }

    // Only keys that are present overwrite a field; absent or null ones keep what t already held.
    // For edit-entry this means t starts with the entry's current texts and only the given fields
    // change.
    bool Texts(const Json::Value& line, EntryText* t) {
        std::string* fields[] = {&t->title, &t->user, &t->password, &t->address, &t->note};
        const char* keys[] = {"title", "user", "password", "address", "note"};
        for (int i = 0; i < 5; ++i) {
            const Json::Value& x = line[keys[i]];
            if (x.isNull()) continue;
            if (!x.isString()) return Fail(Fmt(_("\"{}\" must be a text"), {keys[i]}));
            *fields[i] = x.asString();
        }
        return true;
    }

    bool Entry(const Json::Value& line, size_t* index) {
        int i = -1;
        if (!Int(line, "index", true, &i)) return false;
        // For example, with 3 entries in table, index 3 or -1 fails with "the vault has 3".
        if (i < 0 || static_cast<size_t>(i) >= table.size())
            return Fail(Fmt(_("no entry {} (the vault has {})"),
                            {std::to_string(i), std::to_string(table.size())}));
        *index = static_cast<size_t>(i);
        return true;
    }

    bool PasswordGroup(int group) {
        if (IsPasswordGroup(v, group)) return true;
        return Fail(Fmt(_("group {} is not a group of the password library"), {std::to_string(group)}));
    }

    bool VaultFailed() { return Fail(Reason(v.last_error())); }

    // Applies one line; *result gets what it printed on success.
    bool Apply(const Json::Value& line, Json::Value* result) {
        if (!line.isObject()) return Fail(_("a line must be a JSON object"));
        const Json::Value& op_value = line["op"];
        if (!op_value.isString()) return Fail(_("\"op\" is missing"));
        const std::string op = op_value.asString();
        (*result)["op"] = op;
        if (op == "add-entry") {
            std::set<std::string> keys = kEntryFields;
            keys.insert("group");
            int group = vault::kPasswordRootId;
            EntryText t;
            if (!CheckKeys(line, keys) || !Int(line, "group", false, &group) ||
                !PasswordGroup(group) || !Texts(line, &t))
                return false;
            const vault::PasswordEntry* e =
                v.AddEntry(group, t.title, t.user, t.password, t.address, t.note);
            if (!e) return VaultFailed();
            // The new entry goes to the end, so its index is table.size() - 1: with 10 entries
            // before, it is reported as 10.
            table.push_back(e);
            (*result)["index"] = Json::UInt64(table.size() - 1);
            return true;
        }
        if (op == "edit-entry") {
            std::set<std::string> keys = kEntryFields;
            keys.insert("index");
            size_t index = 0;
            if (!CheckKeys(line, keys) || !Entry(line, &index)) return false;
            EntryText t;
            std::string problems;
            // Saving would replace what cannot be read with the marker.
            if (!ReadEntry(v, *table[index], &t, &problems))
                return Fail(Fmt(_("entry {} cannot be read in full, so it is not changed: {}"),
                                {std::to_string(index), problems}));
            if (!Texts(line, &t)) return false;
            if (!v.EditEntry(table[index], t.title, t.user, t.password, t.address, t.note))
                return VaultFailed();
            (*result)["index"] = Json::UInt64(index);
            return true;
        }
        if (op == "rm-entry") {
            size_t index = 0;
            if (!CheckKeys(line, {"index"}) || !Entry(line, &index)) return false;
            if (!v.DeleteEntry(table[index])) return VaultFailed();
            // Later entries shift down by one, so after removing entry 2, index 5 in a following
            // line means what was entry 6.
            table.erase(table.begin() + static_cast<std::ptrdiff_t>(index));
            return true;
        }
        if (op == "mv-entry") {
            size_t index = 0;
            int group = 0;
            if (!CheckKeys(line, {"index", "group"}) || !Entry(line, &index) ||
                !Int(line, "group", true, &group) || !PasswordGroup(group))
                return false;
            if (!v.MoveEntry(table[index], group)) return VaultFailed();
            (*result)["index"] = Json::UInt64(index);
            return true;
        }
        if (op == "add-group") {
            int parent = 0;
            if (!CheckKeys(line, {"parent", "name"}) || !Int(line, "parent", true, &parent))
                return false;
            // The two root ids are accepted as parents without a lookup, so a group can be added
            // under the file root as well. Any other id must name an existing group.
            if (parent != vault::kPasswordRootId && parent != vault::kFileRootId &&
                !v.FindGroup(parent))
                return Fail(Fmt(_("no group with id {}"), {std::to_string(parent)}));
            if (!line["name"].isString()) return Fail(_("\"name\" must be a text"));
            std::string why;
            // An empty return is treated as refusal, with why holding the reason; otherwise the
            // returned name, not the raw text, is stored.
            std::string name = CheckGroupName(v, parent, line["name"].asString(), nullptr, &why);
            if (name.empty()) return Fail(why);
            // The id is echoed as "id" so later lines can use it as a group or a parent.
            const int32_t id = v.NextGroupId();
            if (!v.AddGroup(id, parent, name)) return VaultFailed();
            (*result)["id"] = id;
            return true;
        }
        return Fail(Fmt(_("unknown op \"{}\""), {op}));
    }
};

}  // namespace

struct BatchLines::State : Batch {};

BatchLines::BatchLines(vault::Vault& v) : state_(new State{{v, EntryTable(v), {}}}) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["rejectDupKeys"] = true;
    // Text after the object is an error, and so is a repeated key.
    builder["failIfExtra"] = true;
    reader_.reset(builder.newCharReader());
}

BatchLines::~BatchLines() = default;

bool BatchLines::Apply(const std::string& text, Json::Value* result, std::string* error) {
    Json::Value line;
    std::string parse_error;
    if (!reader_->parse(text.data(), text.data() + text.size(), &line, &parse_error)) {
        *error = Fmt(_("not JSON ({})"), {parse_error.substr(0, parse_error.find('\n'))});
        return false;
    }
    state_->error.clear();
    // Each line is applied to the vault as soon as it passes, so a later line's failure leaves the
    // earlier changes in place.
    if (state_->Apply(line, result)) return true;
    *error = state_->error;
    return false;
}

}  // namespace cli
