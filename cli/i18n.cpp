#include "cli/i18n.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"
#include "platform/paths.h"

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

std::string Reason(const platform::Status& status) {
    if (status.ok()) return "";
    // Reasons are built as "context: cause: detail"; each part a catalogue
    // knows is translated on its own.
    const std::string& m = status.message();
    std::string out;
    for (size_t pos = 0;;) {
        size_t colon = m.find(": ", pos);
        std::string part = m.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        out += Tr(part.c_str());
        if (colon == std::string::npos) break;
        out += ": ";
        pos = colon + 2;
    }
    return out;
}

}  // namespace cli
