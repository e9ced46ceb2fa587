/*
 * Chooses the window language from a setting or the locale variables and keeps it in one
 * process-wide atomic. It also parses gettext .mo bytes into a key-to-text map and translates the
 * program's Chinese texts to English. Tr and TrMessage check CurrentLanguage on each call and
 * return Chinese unchanged; otherwise they look the text up in Catalogue::English, built on first
 * use.
 */
#include "platform/i18n.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

// The English catalogue, compiled from po/en.po and embedded at build time.
extern const unsigned char corvex_en_catalogue[];
extern const unsigned long corvex_en_catalogue_size;

namespace platform {

namespace {

// Relaxed ordering is enough because this value guards no other data.
std::atomic<Language> g_language{Language::kChinese};

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return v && *v ? v : nullptr;
}

uint32_t Word(const unsigned char* p, bool swap) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    // memcpy reads the 32-bit word at any alignment; swap reverses it for a catalogue written in
    // the other byte order.
    return swap ? __builtin_bswap32(w) : w;
}

// A text of the catalogue up to its first NUL (a plural entry holds its
// forms one after another; the first is the one used).
bool Text(const unsigned char* data, size_t size, size_t entry, bool swap, std::string* out) {
    // entry names an 8-byte table entry, length then offset. The checks subtract from size rather
    // than add to entry or offset, so no sum can overflow.
    if (entry > size || size - entry < 8) return false;
    const uint32_t length = Word(data + entry, swap);
    const uint32_t offset = Word(data + entry + 4, swap);
    if (offset > size || size - offset < length) return false;
    const char* text = reinterpret_cast<const char*>(data + offset);
    // strnlen stops at the first NUL inside the length.
    out->assign(text, strnlen(text, length));
    return true;
}

// Whether a text is one that others follow: it ends in a colon or a line
// break ("无法打开地址: " + a reason, "修改密码失败。\r\n\r\n" + a reason).
bool LeadsOthers(std::string_view s) {
    for (std::string_view end : {":", ": ", "：", "： ", "\n"}) {
        // The text must be longer than its ending, so a key that is only ":" does not count.
        if (s.size() > end.size() && s.substr(s.size() - end.size()) == end) return true;
    }
    return false;
}

}  // namespace

Language LanguageOfLocale(std::string_view locale) {
    // "zh_CN.UTF-8" and "zh" give Chinese; "zhx" and "en_US" give English.
    if (locale.size() >= 2 && locale.substr(0, 2) == "zh" &&
        (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@'))
        return Language::kChinese;
    return Language::kEnglish;
}

Language DesktopLanguage() {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if ((locale = Env(name))) break;
    }
    if (!locale) return Language::kEnglish;
    const std::string_view asked(locale);
    // LANGUAGE is read only for a real locale, and its first colon-separated entry wins.
    // LANGUAGE="en:zh" with LANG=zh_CN gives English; an empty first entry falls back to the
    // locale.
    if (asked != "C" && asked != "POSIX") {
        if (const char* language = Env("LANGUAGE")) {
            std::string_view first(language);
            first = first.substr(0, first.find(':'));
            if (!first.empty()) return LanguageOfLocale(first);
        }
    }
    return LanguageOfLocale(asked);
}

Language ChooseLanguage(std::string_view setting) {
    return setting.empty() ? DesktopLanguage() : LanguageOfLocale(setting);
}

Language CurrentLanguage() { return g_language.load(std::memory_order_relaxed); }

void SetLanguage(Language language) { g_language.store(language, std::memory_order_relaxed); }

Catalogue Catalogue::FromMo(const void* data, size_t size) {
    Catalogue catalogue;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size < 20) return catalogue;
    const uint32_t magic = Word(bytes, false);
    bool swap;
    if (magic == 0x950412deu) {
        swap = false;
    } else if (magic == 0xde120495u) {
        swap = true;
    } else {
        return catalogue;
    }
    // The header words are the count at byte 8, the key table's offset at 12 and the translation
    // table's offset at 16.
    const uint32_t count = Word(bytes + 8, swap);
    const size_t keys = Word(bytes + 12, swap);
    const size_t values = Word(bytes + 16, swap);
    if (count > size / 16) return catalogue;  // two 8-byte table entries each
    std::string key, value;
    for (size_t i = 0; i < count; ++i) {
        if (!Text(bytes, size, keys + i * 8, swap, &key) ||
            !Text(bytes, size, values + i * 8, swap, &value))
            return Catalogue();
        if (key.empty() || value.empty()) continue;  // the header, untranslated texts
        // emplace keeps the first translation of a key that appears twice.
        catalogue.texts_.emplace(key, value);
    }
    return catalogue;
}

const Catalogue& Catalogue::English() {
    // A function-local static is built once, on the first call, even when threads race.
    static const Catalogue catalogue = FromMo(corvex_en_catalogue, corvex_en_catalogue_size);
    return catalogue;
}

const std::string* Catalogue::Find(std::string_view key) const {
    // The transparent Hash and equal_to<> let a string_view be looked up without building a
    // std::string.
    auto it = texts_.find(key);
    return it == texts_.end() ? nullptr : &it->second;
}

std::vector<std::string> Catalogue::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(texts_.size());
    for (const auto& [key, value] : texts_) keys.push_back(key);
    return keys;
}

const char* Tr(const char* chinese) {
    // A null pointer comes back as null. The English pointer stays valid because the catalogue is
    // static.
    if (!chinese || CurrentLanguage() == Language::kChinese) return chinese;
    const std::string* english = Catalogue::English().Find(chinese);
    return english ? english->c_str() : chinese;
}

std::string Tr(std::string_view chinese) {
    if (CurrentLanguage() == Language::kChinese) return std::string(chinese);
    const std::string* english = Catalogue::English().Find(chinese);
    return english ? *english : std::string(chinese);
}

std::string TrMessage(std::string_view text) {
    if (CurrentLanguage() == Language::kChinese) return std::string(text);
    const Catalogue& catalogue = Catalogue::English();
    if (const std::string* whole = catalogue.Find(text)) return *whole;
    // The texts that others follow, longest first.
    static const std::vector<std::string> prefixes = [&catalogue] {
        std::vector<std::string> keys;
        for (std::string& key : catalogue.Keys()) {
            if (LeadsOthers(key)) keys.push_back(std::move(key));
        }
        std::sort(keys.begin(), keys.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        return keys;
    }();
    for (const std::string& prefix : prefixes) {
        // The text must be strictly longer, because a text equal to a key was already found whole
        // above.
        if (text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix)
            return *catalogue.Find(prefix) + std::string(text.substr(prefix.size()));
    }
    std::string out;
    size_t pos = 0;
    // After the first line that is not the program's (a name, a reason),
    // the rest is taken as it stands: a name that happens to equal one of
    // the program's texts stays a name.
    bool ours = true;
    // Using <= lets a text ending in a line break keep that break: "A\n" gives A's translation,
    // then "\n".
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        std::string_view cr = !line.empty() && line.back() == '\r' ? "\r" : "";
        // A trailing carriage return is left off for the lookup and put back after, so "\r\n"
        // breaks survive.
        line.remove_suffix(cr.size());
        // Empty lines pass through and do not end the program's part. For "A\nB\nC", where A and C
        // are keys and B is not, A is translated and B and C stay as they are.
        if (!ours || line.empty()) {
            out += line;
        } else if (const std::string* english = catalogue.Find(line)) {
            out += *english;
        } else {
            bool done = false;
            for (const std::string& prefix : prefixes) {
                if (line.size() >= prefix.size() && line.substr(0, prefix.size()) == prefix) {
                    out += *catalogue.Find(prefix);
                    out += line.substr(prefix.size());
                    done = true;
                    break;
                }
            }
            if (!done) out += line;
            // A line that begins with the program's text ends in data.
            ours = false;
        }
        out += cr;
        if (end == text.size()) break;
        out += '\n';
        pos = end + 1;
    }
    return out;
}

}  // namespace platform
