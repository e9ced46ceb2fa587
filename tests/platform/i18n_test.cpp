/*
 * Tests how a language is picked from locale names, from the locale variables and from a saved
 * setting. It also tests how compiled gettext catalogues are read in either byte order and refused
 * when broken, and how Tr and TrMessage translate texts. LocaleEnvironment clears the four
 * variables for each case and restores them afterwards. LanguageScope switches the language for
 * one test and returns to Chinese. Mo builds catalogue bytes by hand, so the reader's bounds
 * checks can be hit with corrupt headers and cut-off data.
 */
#include "platform/i18n.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The locale variables as a test sets them; restores the run's on exit.
class LocaleEnvironment {
  public:
    // Each of these is saved and unset on construction, so every case starts with none of them
    // set.
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    LocaleEnvironment() {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    ~LocaleEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A null value leaves the variable unset, which is how the tables say "not set".
    void Set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Sets the language for one test and puts Chinese back afterwards.
struct LanguageScope {
    explicit LanguageScope(Language language) { SetLanguage(language); }
    // The destructor also runs when an ASSERT ends the test early, so later tests still start in
    // Chinese.
    ~LanguageScope() { SetLanguage(Language::kChinese); }
};

constexpr Language zh = Language::kChinese;
constexpr Language en = Language::kEnglish;

TEST(I18nTest, ChineseLocalesAreChineseEveryOtherIsEnglish) {
    const std::pair<const char*, Language> cases[] = {
        {"zh_CN.UTF-8", zh}, {"zh_CN", zh}, {"zh_TW.UTF-8", zh}, {"zh", zh},   {"zh.GBK", zh},
        {"zh_HK@euro", zh},  {"en_US.UTF-8", en}, {"C", en},      {"C.UTF-8", en}, {"POSIX", en},
        {"fr_FR", en},       {"zha", en},     {"", en},
    };
    // "zh" counts only alone or followed by "_", "." or "@". So "zha" is English, as is the empty
    // name.
    for (const auto& [locale, want] : cases) EXPECT_EQ(LanguageOfLocale(locale), want) << locale;
}

// The desktop's language is read as gettext reads it.
TEST(I18nTest, DesktopLanguageFollowsTheLocaleVariablesInGettextsOrder) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language want;
    };
    // LC_ALL beats LC_MESSAGES, which beats LANG, and an empty value is skipped. LANGUAGE is
    // consulted first, but only when the locale these give is not C; no locale at all counts as C.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, en},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", zh},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", en},
        {nullptr, nullptr, "zh_CN.UTF-8", "en_US.UTF-8", zh},
        {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", en},
        {nullptr, "", nullptr, "zh_CN.UTF-8", zh},  // set but empty counts as unset
        {"zh_CN:en", nullptr, nullptr, "en_US.UTF-8", zh},
        {"en:zh_CN", nullptr, nullptr, "zh_CN.UTF-8", en},
        {"zh_CN", nullptr, nullptr, "C", en},  // the C locale ignores LANGUAGE
        {"zh_CN", nullptr, nullptr, nullptr, en},
    };
    for (const Case& c : cases) {
        LocaleEnvironment env;
        env.Set("LANGUAGE", c.language);
        env.Set("LC_ALL", c.lcAll);
        env.Set("LC_MESSAGES", c.lcMessages);
        env.Set("LANG", c.lang);
        EXPECT_EQ(DesktopLanguage(), c.want)
            << "LANGUAGE=" << (c.language ? c.language : "-") << " LC_ALL=" << (c.lcAll ? c.lcAll : "-")
            << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "-")
            << " LANG=" << (c.lang ? c.lang : "-");
    }
}

TEST(I18nTest, TheSettingOverridesTheDesktopAndEmptyFollowsIt) {
    LocaleEnvironment env;
    env.Set("LANG", "zh_CN.UTF-8");
    // A non-empty setting wins over LANG either way, and an empty one falls back to the desktop
    // language.
    EXPECT_EQ(ChooseLanguage("en"), en);
    EXPECT_EQ(ChooseLanguage(""), zh);
    env.Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(ChooseLanguage("zh_CN"), zh);
    EXPECT_EQ(ChooseLanguage(""), en);
}

// A compiled catalogue of `pairs` (the header first, as msgfmt writes it),
// in the machine's byte order or the other one.
std::string Mo(const std::vector<std::pair<std::string, std::string>>& pairs, bool swapped) {
    // word writes a 32-bit value in the host's byte order, or reversed when swapped is true.
    auto word = [swapped](uint32_t w) {
        if (swapped) w = __builtin_bswap32(w);
        std::string s(4, '\0');
        std::memcpy(s.data(), &w, 4);
        return s;
    };
    const uint32_t n = static_cast<uint32_t>(pairs.size());
    // The header is seven words (28 bytes), so the key table starts at 28 and the value table 8·n
    // bytes later, with the texts after both. For three pairs that gives keys 28, values 52, and
    // texts from 76.
    const uint32_t keys = 28, values = keys + 8 * n;
    std::string texts;
    uint32_t at = values + 8 * n;
    std::string keyTable, valueTable;
    for (const auto& [k, v] : pairs) {
        // Each entry is a length without the terminator, then an absolute offset; at advances by
        // the length plus one for the NUL.
        keyTable += word(static_cast<uint32_t>(k.size())) + word(at);
        texts += k + '\0';
        at += static_cast<uint32_t>(k.size()) + 1;
    }
    for (const auto& [k, v] : pairs) {
        valueTable += word(static_cast<uint32_t>(v.size())) + word(at);
        texts += v + '\0';
        at += static_cast<uint32_t>(v.size()) + 1;
    }
    // The header is the magic, revision 0, the count, the two table offsets, then a hash table
    // size and offset both 0.
    return word(0x950412de) + word(0) + word(n) + word(keys) + word(values) + word(0) + word(0) +
           keyTable + valueTable + texts;
}

TEST(I18nTest, ReadsCatalogueInEitherByteOrderAndRefusesBrokenOnes) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"}, {"保存", "Save"}, {"未译", ""}};
    for (bool swapped : {false, true}) {
        const std::string mo = Mo(pairs, swapped);
        Catalogue c = Catalogue::FromMo(mo.data(), mo.size());
        // Of the three pairs only one is kept: the header under the empty key and the empty
        // translation are both dropped.
        ASSERT_EQ(c.size(), 1u) << "swapped " << swapped;  // no header, no empty translation
        ASSERT_NE(c.Find("保存"), nullptr);
        EXPECT_EQ(*c.Find("保存"), "Save");
        EXPECT_EQ(c.Find("未译"), nullptr);
    }
    const std::string good = Mo(pairs, false);
    std::string badMagic = good, hugeCount = good, offsetOut = good;
    badMagic[0] = 'x';
    // The count word at offset 8 is given a value far larger than the data could hold.
    hugeCount[8] = hugeCount[9] = hugeCount[10] = '\x7f';
    const uint32_t far = 0x7fffffff;
    // 28 + 8 + 4 is the offset field of the second key entry, pointed far past the end of the
    // data.
    std::memcpy(offsetOut.data() + 28 + 8 + 4, &far, 4);  // second key's offset
    for (const std::string* bad : {&badMagic, &hugeCount, &offsetOut}) {
        EXPECT_EQ(Catalogue::FromMo(bad->data(), bad->size()).size(), 0u);
    }
    // Prefixes are cut every 7 bytes from 0. Each must yield at most the one real entry, read only
    // within the cut.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        EXPECT_LE(Catalogue::FromMo(good.data(), cut).size(), 1u) << cut;  // never reads past
    }
}

TEST(I18nTest, TextsAreTheProgramsOwnInChineseAndTheCataloguesInEnglish) {
    const char* save = "保存";
    // EXPECT_EQ on two char pointers compares the pointers, so in Chinese Tr must return the very
    // pointer it was given.
    EXPECT_EQ(Tr(save), save);  // Chinese: the very text, no lookup
    EXPECT_EQ(TrMessage("修改密码失败。\r\n\r\nreason"), "修改密码失败。\r\n\r\nreason");
    LanguageScope english(en);
    // In English the text is looked up in the catalogue, and a text it lacks comes back as
    // written.
    EXPECT_STREQ(Tr(save), "Save");
    EXPECT_EQ(Tr(std::string_view("保存")), "Save");
    EXPECT_STREQ(Tr("没有这个文本"), "没有这个文本");  // not in the catalogue: as written
}

TEST(I18nTest, MessagesAreTranslatedWholeOrLineByLineKeepingWhatIsNotOurs) {
    LanguageScope english(en);
    // Either the whole message is known, or a known first part ending in a line break or a colon
    // is translated. Whatever follows, such as a reason or file names, is kept even when it
    // happens to match a known text.
    const std::pair<const char*, const char*> cases[] = {
        // whole
        {"你选择的文件不是有效的保险箱文件\r\n\r\n请重新选择",
         "The file you chose is not a valid vault file.\r\n\r\nPlease choose another."},
        // a known first line, then a reason
        {"修改密码失败。\r\n\r\nno room", "Could not change the password.\r\n\r\nno room"},
        // a known beginning that ends in a line break or a colon, then a reason
        {"保存到保险箱失败，本次修改没有保存。\r\n\r\ndisk full",
         "Could not save to the vault; this change was not saved.\r\n\r\ndisk full"},
        {"无法整理保险箱：no room", "Cannot compact the vault: no room"},
        {"以下文件没有完成:\r\na.txt: gone", "These files were not done:\r\na.txt: gone"},
        // already English, or nothing of ours; names after it stay names
        {"Delete these 3 files?", "Delete these 3 files?"},
        {"Delete these 2 entries?\r\n\r\n密码\r\n保存", "Delete these 2 entries?\r\n\r\n密码\r\n保存"},
        {"以下文件没有完成:\r\n保存: gone\r\n密码", "These files were not done:\r\n保存: gone\r\n密码"},
        {"", ""},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(TrMessage(text), want) << text;
}

}  // namespace
}  // namespace platform
