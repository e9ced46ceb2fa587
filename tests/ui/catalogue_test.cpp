// The English catalogue against the texts the windows show: every Chinese
// text of the layouts and of the window code has an English text, every
// English text still has its Chinese one in use, and translations keep the
// printf conversions their patterns are filled with.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/markup.h"
#include "platform/i18n.h"

namespace {

namespace fs = std::filesystem;

// Where the window code and the layouts are, relative to the source tree.
constexpr const char* kCodeFolders[] = {"ui", "uninstall", "app"};
constexpr const char* kCodeFiles[] = {"vault/prompt.h", "vault/progress_figures.cpp",
                                      "vault/vault_library.cpp", "kit/qt/qt_dialogs.cpp"};
constexpr const char* kSkinFolders[] = {"ui/skin", "uninstall/skin"};
// Chinese literals that are not shown: the names of installed files.
const std::set<std::string> kNotShown = {"/卸载Corvex.desktop"};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether UTF-8 text holds a CJK character or a full-width form.
bool HasChinese(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xF0) != 0xE0) continue;
        const unsigned cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
        if ((cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
    }
    return false;
}

// The string literals of C++ source, adjacent ones joined as the compiler
// joins them, escapes decoded; comments and character literals skipped.
std::vector<std::string> Literals(const std::string& src) {
    std::vector<std::string> out;
    bool joinable = false;  // only blanks since the last literal
    for (size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i);
            if (i == std::string::npos) break;
            i += 2;
            continue;
        }
        const char c = src[i];
        if (c == '\'') {
            for (++i; i < src.size() && src[i] != '\''; ++i) {
                if (src[i] == '\\') ++i;
            }
            ++i;
            joinable = false;
            continue;
        }
        if (c == '"') {
            std::string text;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] != '\\') {
                    text += src[i];
                    continue;
                }
                const char e = src[++i];
                text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == '0' ? '\0' : e;
            }
            ++i;
            if (joinable && !out.empty())
                out.back() += text;
            else
                out.push_back(text);
            joinable = true;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) joinable = false;
        ++i;
    }
    return out;
}

// Every shown Chinese text of the windows, with where it is.
std::map<std::string, std::string> ShownTexts() {
    const fs::path root = CORVEX_SOURCE_DIR;
    std::map<std::string, std::string> texts;
    std::vector<fs::path> code;
    for (const char* folder : kCodeFolders) {
        for (const auto& e : fs::directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".cpp" || ext == ".h") code.push_back(e.path());
        }
    }
    for (const char* file : kCodeFiles) code.push_back(root / file);
    for (const fs::path& file : code) {
        for (const std::string& text : Literals(Read(file))) {
            if (HasChinese(text) && !kNotShown.count(text))
                texts.emplace(text, fs::relative(file, root).string());
        }
    }
    for (const char* folder : kSkinFolders) {
        for (const auto& e : fs::directory_iterator(root / folder)) {
            if (e.path().extension() != ".xml") continue;
            pugi::xml_document doc;
            EXPECT_TRUE(doc.load_file(e.path().c_str())) << e.path();
            for (const pugi::xpath_node& n : doc.select_nodes("//*")) {
                for (const pugi::xml_attribute& a : n.node().attributes()) {
                    const std::string value = a.value();
                    if (DuiLib::IsShownText(a.name()) && HasChinese(value))
                        texts.emplace(value, fs::relative(e.path(), root).string() + " " +
                                                 n.node().name() + " " + a.name());
                }
            }
        }
    }
    return texts;
}

std::string Quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) q += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return q + "\"";
}

TEST(CatalogueTest, EveryShownTextHasAnEnglishText) {
    const platform::Catalogue& english = platform::Catalogue::English();
    const auto texts = ShownTexts();
    ASSERT_GT(texts.size(), 150u);  // the scan found the windows' texts
    for (const auto& [text, where] : texts) {
        EXPECT_NE(english.Find(text), nullptr)
            << where << ": no English text for " << Quoted(text)
            << " (add it to po/en.po; tools/i18n/missing_texts writes the entries)";
    }
}

TEST(CatalogueTest, EveryEnglishTextIsStillShown) {
    const auto texts = ShownTexts();
    for (const std::string& key : platform::Catalogue::English().Keys()) {
        EXPECT_TRUE(texts.count(key))
            << "po/en.po translates " << Quoted(key) << ", which no window shows any more";
    }
}

// The printf conversions of a text, in order ("%d", "%s", …).
std::vector<std::string> Conversions(const std::string& s) {
    static const std::regex conversion("%[-+ #0-9.]*[a-zA-Z%]");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), conversion); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

TEST(CatalogueTest, TranslationsKeepTheConversionsOfTheirPatterns) {
    const platform::Catalogue& english = platform::Catalogue::English();
    for (const std::string& key : english.Keys()) {
        EXPECT_EQ(Conversions(key), Conversions(*english.Find(key))) << Quoted(key);
    }
}

}  // namespace
