#pragma once

// The language of the windows. The program's texts are written in Chinese
// in the code and the layouts; those texts are the keys of an English
// catalogue ("po/en.po", compiled into the program). Chinese is shown when
// the desktop's locale is Chinese, English for every other locale; the
// setting [config] language of "Corvex.ini" overrides the desktop.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

enum class Language { kChinese, kEnglish };

// The language a locale name asks for: Chinese for "zh" and "zh_*" (with
// any ".charset" or "@modifier"), English for every other name.
Language LanguageOfLocale(std::string_view locale);

// The language of the desktop, read the way gettext reads it: the first
// of LC_ALL, LC_MESSAGES and LANG that is set; when that is a real locale
// (not "C" or "POSIX"), the first entry of LANGUAGE goes before it.
Language DesktopLanguage();

// The language the setting asks for: "zh_CN" (or any "zh…") Chinese, "en"
// (or any other locale name) English, empty: the desktop's.
Language ChooseLanguage(std::string_view setting);

// The language texts are shown in (Chinese until set). Set once at start,
// before any window is built.
Language CurrentLanguage();
void SetLanguage(Language language);

// A gettext catalogue (".mo"): its texts by key.
class Catalogue {
  public:
    // Reads the bytes of a compiled catalogue; an empty catalogue when they
    // are not one (wrong magic, tables or texts outside the bytes).
    static Catalogue FromMo(const void* data, size_t size);
    // The English catalogue compiled into the program.
    static const Catalogue& English();

    // The translation of `key`, or nullptr when the catalogue lacks it or
    // has it empty. Stays valid as long as the catalogue.
    const std::string* Find(std::string_view key) const;
    // Every key with a translation (the header entry left out).
    std::vector<std::string> Keys() const;
    size_t size() const { return texts_.size(); }

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> texts_;
};

// `chinese`, one of the program's texts, in the current language: itself
// in Chinese, and in English too when the catalogue lacks it. The result
// lives as long as the program.
const char* Tr(const char* chinese);
std::string Tr(std::string_view chinese);

// A message as a window shows it, in the current language. The whole text
// is looked up first; then a known beginning that ends in a colon or a line
// break ("无法打开地址: " + a reason, "修改密码失败。\r\n\r\n" + a reason) is
// translated and the rest kept; else its lines are looked up one by one
// (a line may begin with such a colon text), and from the first line that
// is not wholly the program's text on, the rest (paths, names, reasons)
// stays as it is.
std::string TrMessage(std::string_view text);

}  // namespace platform
