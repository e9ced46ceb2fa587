/*
 * Turns an export's bytes into an ImportSource of entries and problems without touching a vault.
 * ReadImportSource first refuses bytes holding invalid UTF-8 or a NUL and drops a byte-order mark.
 * It then sends the text to the JSON reader (format given as Bitwarden JSON, or auto with a
 * leading '{') or to the CSV reader. The CSV path parses records, trims and lowercases the header,
 * recognises the format under auto, maps header names to column positions in a Columns, and turns
 * each later record into an entry or a problem with its line. The JSON path reads the items and
 * resolves folder ids to group paths.
 */
#include "vault/import_sources.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

#include "platform/text_encoding.h"
#include "vault/csv.h"

namespace vault {
namespace {

using platform::Status;

// Pairs each format with the name ImportFormatName gives and ParseImportFormat accepts; each
// format appears once, so the two lookups agree.
struct NamedFormat {
    ImportFormat format;
    const char* name;
};
constexpr NamedFormat kFormatNames[] = {
    {ImportFormat::kAuto, "auto"},
    {ImportFormat::kKeePassXcCsv, "keepassxc"},
    {ImportFormat::kBitwardenCsv, "bitwarden-csv"},
    {ImportFormat::kBitwardenJson, "bitwarden-json"},
    {ImportFormat::kChromeCsv, "chrome"},
    {ImportFormat::kFirefoxCsv, "firefox"},
    {ImportFormat::kPlainCsv, "csv"},
};

// The first line of `bytes` that is not UTF-8 text (or holds a NUL, which
// no stored text can keep), or 0 when every byte is.
int FirstLineThatIsNotText(std::string_view bytes) {
    // Lines are counted from 1 at each '\n', so a NUL on the third line returns 3.
    int line = 1;
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) return line;
        if (c < 0x80) {
            if (c == '\n') ++line;
            ++i;
            continue;
        }
        // A byte at or above 0x80 starts a sequence whose length Utf8SequenceLength gives; 0 means
        // the sequence is not valid and ends the scan at the current line.
        const size_t len = platform::Utf8SequenceLength(bytes.substr(i));
        if (len == 0) return line;
        i += len;
    }
    return 0;
}

// Trims spaces and tabs at both ends and lowercases ASCII letters only, so " Login_URI\t" becomes
// "login_uri"; a blank or empty text gives an empty one.
std::string Lower(std::string_view s) {
    std::string out;
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    if (b == std::string_view::npos) return out;
    for (char c : s.substr(b, e - b + 1)) out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    return out;
}

std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Looping while start <= size takes the text after the last slash, and empty parts are
    // dropped, so "/a//b/" gives {"a", "b"} and "" gives none.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        std::string part(path.substr(start, slash - start));
        if (!part.empty()) parts.push_back(std::move(part));
        start = slash + 1;
    }
    return parts;
}

// A plain CSV's group path: names split at '/', where "\/" is a slash
// within a name and "\\" a backslash (how our own export writes names
// holding them). Empty names are dropped.
std::vector<std::string> SplitEscapedPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < path.size(); ++i) {
        // Only "\/" and "\\" are escapes; any other backslash stays in the name, so "a\/b/c\d"
        // gives {"a/b", "c\d"}.
        if (path[i] == '\\' && i + 1 < path.size() && (path[i + 1] == '/' || path[i + 1] == '\\')) {
            part.push_back(path[++i]);
        } else if (path[i] == '/') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part.push_back(path[i]);
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// "host" of an address, for entries that come without a title (Firefox).
std::string HostOf(std::string_view address) {
    size_t scheme = address.find("://");
    std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    size_t at = rest.find('@');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    return std::string(rest);
}

// Adds "label: value" on a line of its own to the note (nothing for an empty value).
void AddLabelled(std::string* note, std::string_view label, std::string_view value) {
    if (value.empty()) return;
    // A newline separates the new line from any text already there, including the source's own
    // note.
    if (!note->empty()) note->push_back('\n');
    note->append(label).append(": ").append(value);
}

// Where each column of a CSV export goes.
struct Columns {
    // -1 marks a column the header lacks; ReadCsvRows then reads that field as empty.
    int title = -1, user = -1, password = -1, address = -1, note = -1, group = -1;
    // Columns whose values go into the note, with the label to give them.
    std::vector<std::pair<int, std::string>> labelled;
    // Bitwarden's "fields" column: "name: value" lines, taken as they are.
    int fields = -1;
    // Bitwarden's "type" column: only "login" and "note" rows are entries.
    int type = -1;
    bool groupHasRoot = false;      // KeePassXC: the path starts with the root group's name
    bool titleFromAddress = false;  // Firefox: no title column
    bool escapedPath = false;       // plain CSV: "\\/" in a group name is a slash
};

int IndexOf(const std::vector<std::string>& header, std::initializer_list<const char*> names) {
    // The names are tried in the order given, not the header's, and the first header position
    // holding a name wins; the header is already lowercased, so these names are lowercase.
    for (const char* name : names) {
        auto it = std::find(header.begin(), header.end(), name);
        if (it != header.end()) return static_cast<int>(it - header.begin());
    }
    return -1;
}

bool Has(const std::vector<std::string>& header, const char* name) {
    return IndexOf(header, {name}) >= 0;
}

ImportFormat Recognise(const std::vector<std::string>& h) {
    // The checks run in this order and the first match wins: KeePassXC needs "group" as the very
    // first column and Chrome the exact first four; any other header is taken as a plain CSV,
    // which MapColumns may still refuse.
    if (Has(h, "login_password") && Has(h, "name")) return ImportFormat::kBitwardenCsv;
    if (!h.empty() && h[0] == "group" && Has(h, "title") && Has(h, "username") &&
        Has(h, "password"))
        return ImportFormat::kKeePassXcCsv;
    if (Has(h, "httprealm") || Has(h, "formactionorigin")) return ImportFormat::kFirefoxCsv;
    if (h.size() >= 4 && h[0] == "name" && h[1] == "url" && h[2] == "username" && h[3] == "password")
        return ImportFormat::kChromeCsv;
    return ImportFormat::kPlainCsv;
}

Status MapColumns(ImportFormat format, const std::vector<std::string>& h, Columns* c) {
    // Fills `c` with the positions each format uses; a named column the header lacks stays at -1,
    // and only the password column is required.
    switch (format) {
        case ImportFormat::kKeePassXcCsv:
            c->group = IndexOf(h, {"group"});
            c->title = IndexOf(h, {"title"});
            c->user = IndexOf(h, {"username"});
            c->password = IndexOf(h, {"password"});
            c->address = IndexOf(h, {"url"});
            c->note = IndexOf(h, {"notes"});
            if (int t = IndexOf(h, {"totp"}); t >= 0) c->labelled.push_back({t, "TOTP"});
            c->groupHasRoot = true;
            break;
        case ImportFormat::kBitwardenCsv:
            c->group = IndexOf(h, {"folder"});
            c->title = IndexOf(h, {"name"});
            c->user = IndexOf(h, {"login_username"});
            c->password = IndexOf(h, {"login_password"});
            c->address = IndexOf(h, {"login_uri"});
            c->note = IndexOf(h, {"notes"});
            c->fields = IndexOf(h, {"fields"});
            c->type = IndexOf(h, {"type"});
            if (int t = IndexOf(h, {"login_totp"}); t >= 0) c->labelled.push_back({t, "TOTP"});
            break;
        case ImportFormat::kChromeCsv:
            c->title = IndexOf(h, {"name"});
            c->address = IndexOf(h, {"url"});
            c->user = IndexOf(h, {"username"});
            c->password = IndexOf(h, {"password"});
            // Either "note" or "notes" is accepted, "note" first.
            c->note = IndexOf(h, {"note", "notes"});
            break;
        case ImportFormat::kFirefoxCsv:
            c->address = IndexOf(h, {"url"});
            c->user = IndexOf(h, {"username"});
            c->password = IndexOf(h, {"password"});
            c->titleFromAddress = true;
            break;
        case ImportFormat::kPlainCsv: {
            c->title = IndexOf(h, {"title", "name", "entry", "account"});
            c->user = IndexOf(h, {"username", "user name", "user", "login", "login name"});
            c->password = IndexOf(h, {"password", "pass", "passwd"});
            c->address = IndexOf(h, {"url", "address", "web address", "website", "uri"});
            c->note = IndexOf(h, {"notes", "note", "comment", "comments"});
            c->group = IndexOf(h, {"group", "folder", "path", "category"});
            c->escapedPath = true;
            // A plain CSV also needs a title or an address column, since without a title column
            // the title comes from the address.
            if (c->password < 0 || (c->title < 0 && c->address < 0))
                return Status::InvalidArgument(
                    "not a known export: its header names no password column, or neither a "
                    "title nor an address column");
            // Every other column with a non-empty header name goes into the note under its
            // lowercased name: a header "Title,Password,PIN" adds a row's PIN value as "pin:
            // value".
            const int known[] = {c->title, c->user, c->password, c->address, c->note, c->group};
            for (int k = 0; k < static_cast<int>(h.size()); ++k) {
                if (std::find(std::begin(known), std::end(known), k) == std::end(known) &&
                    !h[k].empty())
                    c->labelled.push_back({k, h[k]});
            }
            break;
        }
        default:
            return Status::InvalidArgument("not a CSV format");
    }
    // Reached only by the named formats; a plain CSV without a password column was refused above
    // with its own message.
    if (c->password < 0)
        return Status::InvalidArgument(std::string("not a ") + ImportFormatName(format) +
                                       " export: its header has no password column");
    return Status::Ok();
}

void ReadCsvRows(const std::vector<CsvRecord>& records, const Columns& c, ImportSource* out) {
    // The header's field count bounds each row: longer rows are problems, shorter ones are read
    // with their missing fields empty. records.front() exists because ReadCsv refused an empty
    // parse.
    const size_t width = records.front().fields.size();
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        // A record ParseCsv could not read is reported with its line and skipped.
        if (!rec.problem.empty()) {
            out->problems.push_back({rec.line, rec.problem});
            continue;
        }
        if (rec.fields.size() > width) {
            out->problems.push_back({rec.line, std::to_string(rec.fields.size()) +
                                                   " fields where the header has " +
                                                   std::to_string(width)});
            continue;
        }
        auto field = [&rec](int k) -> std::string {
            return k >= 0 && k < static_cast<int>(rec.fields.size()) ? rec.fields[k] : std::string();
        };
        // Only Bitwarden's CSV maps a type column; "login" and "note" rows go on, and a "card" row
        // is reported as "a card item, not a login".
        if (c.type >= 0) {
            const std::string type = Lower(field(c.type));
            if (type != "login" && type != "note") {
                out->problems.push_back({rec.line, "a " + type + " item, not a login"});
                continue;
            }
        }
        ImportedEntry e;
        e.line = rec.line;
        e.title = field(c.title);
        e.userName = field(c.user);
        e.password = field(c.password);
        e.address = field(c.address);
        e.note = field(c.note);
        e.groupPath = c.escapedPath ? SplitEscapedPath(field(c.group)) : SplitPath(field(c.group));
        // KeePassXC paths start with the root group's name, which is removed: "Root/Mail/Work"
        // becomes {"Mail", "Work"}.
        if (c.groupHasRoot && !e.groupPath.empty()) e.groupPath.erase(e.groupPath.begin());
        // Bitwarden writes several addresses into one field, comma-separated.
        if (c.type >= 0) {
            // Only the first comma splits: "a.com,b.com,c.com" keeps "a.com" as the address and
            // adds the line "URL: b.com,c.com" to the note.
            size_t comma = e.address.find(',');
            if (comma != std::string::npos) {
                AddLabelled(&e.note, "URL", e.address.substr(comma + 1));
                e.address.resize(comma);
            }
        }
        // Labelled columns follow the source's note in the order they were mapped, each one left
        // out when its value is empty.
        for (const auto& [k, label] : c.labelled) AddLabelled(&e.note, label, field(k));
        // Bitwarden's custom fields are appended as they stand, without a label.
        if (c.fields >= 0 && !field(c.fields).empty()) {
            if (!e.note.empty()) e.note.push_back('\n');
            e.note += field(c.fields);
        }
        // An empty title becomes the address's host, except in a plain CSV
        // with a title column, which says the title is empty (our export).
        const bool keepEmptyTitle = c.escapedPath && c.title >= 0;
        // Firefox always takes the host, even of an empty address, which leaves the title empty;
        // other formats do so only when there is an address.
        if (e.title.empty() && !keepEmptyTitle && (c.titleFromAddress || !e.address.empty()))
            e.title = HostOf(e.address);
        // A row with nothing in any field is reported, not kept as an empty entry.
        if (e.title.empty() && e.userName.empty() && e.password.empty() && e.address.empty() &&
            e.note.empty()) {
            out->problems.push_back({rec.line, "no title, user name, password, address or note"});
            continue;
        }
        out->entries.push_back(std::move(e));
    }
}

Status ReadCsv(std::string_view text, ImportFormat format, ImportSource* out) {
    std::vector<CsvRecord> records = ParseCsv(text);
    if (records.empty()) return Status::InvalidArgument("the file is empty");
    if (!records.front().problem.empty())
        return Status::InvalidArgument("not a known export: its header cannot be read (" +
                                       records.front().problem + ")");
    std::vector<std::string> header;
    // Header names are trimmed and lowercased before recognition and mapping, so "Password " and
    // "password" match alike.
    for (const std::string& f : records.front().fields) header.push_back(Lower(f));
    if (format == ImportFormat::kAuto) format = Recognise(header);
    Columns columns;
    Status mapped = MapColumns(format, header, &columns);
    if (!mapped.ok()) return mapped;
    // The format is recorded only once mapping succeeds, so a refused file leaves it at kAuto.
    out->format = format;
    ReadCsvRows(records, columns, out);
    return Status::Ok();
}

std::string JsonText(const Json::Value& v, const char* key) {
    // A missing key or a value of another type (number, null, object) reads as empty text.
    const Json::Value& f = v[key];
    return f.isString() ? f.asString() : std::string();
}

Status ReadBitwardenJson(std::string_view text, ImportSource* out) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // A repeated key fails the parse, and nesting deeper than 100 levels is refused, which bounds
    // the parser's recursion.
    builder["rejectDupKeys"] = true;
    builder["stackLimit"] = 100;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // A top-level array or scalar is refused, as is text that does not parse.
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject())
        return Status::InvalidArgument("not a known export: the JSON cannot be read");
    // Only an "encrypted" value that is the boolean true refuses the file; a missing or
    // non-boolean value reads as unencrypted.
    if (root["encrypted"].isBool() && root["encrypted"].asBool())
        return Status::InvalidArgument(
            "an encrypted export: export again without encryption (and delete that file after the import)");
    const Json::Value& items = root["items"];
    if (!items.isArray()) return Status::InvalidArgument("not a Bitwarden export: it has no items");
    std::vector<std::pair<std::string, std::string>> folders;  // id, name
    if (root["folders"].isArray()) {
        for (const Json::Value& f : root["folders"])
            if (f.isObject()) folders.push_back({JsonText(f, "id"), JsonText(f, "name")});
    }
    out->format = ImportFormat::kBitwardenJson;
    // Items are numbered from 1 in array order, rejected ones included, and that number stands in
    // for the line.
    int number = 0;
    for (const Json::Value& item : items) {
        ++number;
        if (!item.isObject()) {
            out->problems.push_back({number, "an item that is not an object"});
            continue;
        }
        // A missing or non-integer type reads as 0, an unknown type; only types 1 and 2 become
        // entries.
        const int type = item["type"].isInt() ? item["type"].asInt() : 0;
        if (type != 1 && type != 2) {
            out->problems.push_back({number, type == 3   ? "a card, not a login"
                                             : type == 4 ? "an identity, not a login"
                                                         : "an item of unknown type"});
            continue;
        }
        ImportedEntry e;
        e.line = number;
        e.title = JsonText(item, "name");
        e.note = JsonText(item, "notes");
        const std::string folderId = JsonText(item, "folderId");
        // Folder names are split at '/' without escapes; when several folders share the id, the
        // last one listed decides.
        for (const auto& [id, name] : folders)
            if (!folderId.empty() && id == folderId) e.groupPath = SplitPath(name);
        const Json::Value& login = item["login"];
        if (login.isObject()) {
            e.userName = JsonText(login, "username");
            e.password = JsonText(login, "password");
            if (login["uris"].isArray()) {
                for (const Json::Value& u : login["uris"]) {
                    const std::string uri = u.isObject() ? JsonText(u, "uri") : std::string();
                    // The first non-empty uri becomes the address and each later one a "URL" line
                    // in the note; an empty or non-object uri leaves the address to the next.
                    if (e.address.empty()) e.address = uri;
                    else AddLabelled(&e.note, "URL", uri);
                }
            }
            // The TOTP line follows the extra URLs in the note.
            AddLabelled(&e.note, "TOTP", JsonText(login, "totp"));
        }
        if (item["fields"].isArray()) {
            for (const Json::Value& f : item["fields"])
                if (f.isObject()) AddLabelled(&e.note, JsonText(f, "name"), JsonText(f, "value"));
        }
        // Unlike a CSV row, an item that holds only a note is reported rather than kept.
        if (e.title.empty() && e.userName.empty() && e.password.empty() && e.address.empty()) {
            out->problems.push_back({number, "no title, user name, password or address"});
            continue;
        }
        // JSON escapes can spell a NUL or half a surrogate pair, which no stored text keeps.
        bool text = true;
        for (const std::string* t : {&e.title, &e.userName, &e.password, &e.address, &e.note})
            text = text && FirstLineThatIsNotText(*t) == 0;
        for (const std::string& part : e.groupPath) text = text && FirstLineThatIsNotText(part) == 0;
        if (!text) {
            out->problems.push_back({number, "a text that is not UTF-8"});
            continue;
        }
        out->entries.push_back(std::move(e));
    }
    return Status::Ok();
}

}  // namespace

const char* ImportFormatName(ImportFormat format) {
    for (const NamedFormat& f : kFormatNames)
        if (f.format == format) return f.name;
    // A value outside the table gives "auto".
    return "auto";
}

bool ParseImportFormat(std::string_view name, ImportFormat* format) {
    for (const NamedFormat& f : kFormatNames) {
        // Names match exactly and with case, so "Chrome" is unknown; "auto" gives kAuto.
        if (name == f.name) {
            *format = f.format;
            return true;
        }
    }
    return false;
}

Status ReadImportSource(std::string_view bytes, ImportFormat format, ImportSource* out) {
    *out = ImportSource();
    // The whole input is checked before anything is parsed, so a single bad byte refuses the file
    // rather than one row.
    if (int line = FirstLineThatIsNotText(bytes); line != 0)
        return Status::InvalidArgument("the file is not UTF-8 text (line " + std::to_string(line) +
                                       "): save the export as UTF-8 and try again");
    std::string_view text = bytes;
    // A UTF-8 byte-order mark is removed so the first header name compares as written, such as
    // KeePassXC's leading "group".
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Leading whitespace is skipped; under kAuto a text starting with '{' goes to the JSON reader,
    // while an explicit CSV format always goes to the CSV reader.
    const bool looksJson = first != std::string_view::npos && text[first] == '{';
    if (format == ImportFormat::kBitwardenJson || (format == ImportFormat::kAuto && looksJson))
        return ReadBitwardenJson(text, out);
    return ReadCsv(text, format, out);
}

}  // namespace vault
