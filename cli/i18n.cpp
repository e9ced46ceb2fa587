#include "cli/i18n.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "vault/reason.h"

namespace cli {
namespace {

constexpr char kDomain[] = "corvex-cli";

// The language the environment asks for, as gettext would read it: the
// first of LC_ALL, LC_MESSAGES and LANG that is set.
std::string AskedLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return "";
}

// Where the catalogues are: beside the program in the build tree, in the
// share folder of an install, or where the build says it installs them.
std::string CatalogueFolder() {
    const std::string program = platform::ProgramDirectory();
    for (const std::string& dir :
         {program + "locale", program + "../share/locale", std::string(CORVEX_LOCALE_DIR)}) {
        if (platform::FileSystem::Default()->Exists(dir + "/zh_CN/LC_MESSAGES/corvex-cli.mo"))
            return dir;
    }
    return CORVEX_LOCALE_DIR;
}

}  // namespace

void InitMessages() {
    // Only the messages follow the locale: numbers and sizes keep the
    // format the vault's texts use.
    const char* got = std::setlocale(LC_MESSAGES, "");
    const std::string asked = AskedLocale();
    if (!got && !asked.empty() && asked != "C" && asked != "POSIX") {
        // The asked locale does not exist here. gettext ignores LANGUAGE in
        // the "C" locale but not in C.UTF-8, so name the language there.
        if (std::setlocale(LC_MESSAGES, "C.UTF-8")) {
            const char* language = std::getenv("LANGUAGE");
            if (!language || !*language) {
                std::string lang = asked.substr(0, asked.find_first_of(".@"));
                setenv("LANGUAGE", lang.c_str(), 1);
            }
        }
    }
    bindtextdomain(kDomain, CatalogueFolder().c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    // The system's own texts (strerror) follow the same language; in the
    // C.UTF-8 fallback their charset would otherwise be plain ASCII.
    bind_textdomain_codeset("libc", "UTF-8");
}

const char* Tr(const char* english) { return dgettext(kDomain, english); }

std::string Fmt(const char* pattern, std::initializer_list<std::string> args) {
    std::string text = Tr(pattern);
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "{}") == 0 && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

// Texts the lower layers build around a path or a number, "{}" where that
// goes; a part of a reason that fits one is translated with the same
// values in their places.
constexpr const char* kReasonTemplates[] = {
    N_("open {}"),
    N_("read {}"),
    N_("write {}"),
    N_("reserve space for {}"),
    N_("sync {}"),
    N_("delete {}"),
    N_("rename {} to {}"),
    N_("stat {}"),
    N_("truncate {}"),
    N_("lock {}"),
    N_("set times of {}"),
    N_("create folder {}"),
    N_("{} is read-only"),
    N_("{} is a folder"),
    N_("{} is not a regular file"),
    N_("{} is in use by another program"),
    N_("{} is empty and cannot serve as unlock file"),
    N_("{} became shorter while it was read"),
    N_("{} is the open vault; it is not replaced"),
    N_("{} does not name a file"),
    N_("the file ends at byte {}, inside the file section"),
    N_("the file ends at byte {}, inside the file section's header"),
    N_("the file ends at byte {}, inside the file section; 1 stored file is cut"),
    N_("the file ends at byte {}, inside the file section; {} stored files are cut"),
    N_("the file ends at byte {}, inside the content area, which reaches {}"),
    N_("the file ends at byte {}, inside the content area, which reaches {}; 1 stored file is cut"),
    N_("the file ends at byte {}, inside the content area, which reaches {}; {} stored files are cut"),
    N_("the file library of {} is damaged ({}); its files cannot be added, removed or changed"),
    N_("cannot write in the folder {}, where the re-encrypted vault is written beside the old one"),
    N_("a group record carries the id {} of a library root"),
    N_("the unlock blob length {} does not fit the 32-byte blob"),
    N_("a stored file's stored size {} does not fit its size {}"),
    N_("\"{}\" cannot be a file name"),
    N_("group {} is not a group of the password library"),
    N_("group {} is not a group of the file library"),
    N_("the file is not UTF-8 text (line {}): save the export as UTF-8 and try again"),
    N_("not a known export: its header names no password column, or neither a title nor an "
       "address column"),
    N_("an encrypted export: export again without encryption (and delete that file after the "
       "import)"),
    N_("not a known export: the JSON cannot be read"),
    N_("the file is empty"),
    N_("{} is larger than 10 MiB"),
};

std::string TranslatePart(const std::string& part, int depth);

std::string TranslatePart(const std::string& part, int depth) {
    const char* exact = Tr(part.c_str());
    if (exact != part.c_str() && part != exact) return exact;
    if (depth > 2) return part;
    std::vector<std::string> values;
    for (const char* pattern : kReasonTemplates) {
        if (!vault::MatchTemplate(pattern, part, &values)) continue;
        return vault::FillTemplate(Tr(pattern), values, [depth](const std::string& v) {
            return TranslatePart(v, depth + 1);
        });
    }
    return part;
}

}  // namespace

std::string Reason(const platform::Status& status) {
    if (status.ok()) return "";
    // Reasons are built as "context: cause: detail"; each part a catalogue
    // knows is translated on its own.
    const std::string& m = status.message();
    std::string out;
    for (size_t pos = 0;;) {
        size_t colon = m.find(": ", pos);
        out += TranslatePart(m.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos), 0);
        if (colon == std::string::npos) break;
        out += ": ";
        pos = colon + 2;
    }
    return out;
}

}  // namespace cli
