// The rules the windows and corvex-cli share: the entry search, the
// generator's alphabets and the strength estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "temp_dir.h"
#include "vault/entry_search.h"
#include "vault/password_generator.h"
#include "vault/password_strength.h"
#include "vault/vault.h"

namespace vault {
namespace {

class EntrySearchTest : public vault_test::TempDirTest {};

// Three entries in group 1 cover plain ASCII, accented letters in both cases, and CJK text. Each
// query is split into words, and every word must be found in some field of the same entry. The
// expected hits are vault indexes in ascending order.
TEST_F(EntrySearchTest, EveryWordMatchesAnyFieldButThePassword) {
    Vault v;
    ASSERT_TRUE(v.Create(P("v.kdx"), "password1"));
    ASSERT_TRUE(v.Load());
    ASSERT_TRUE(v.AddEntry(1, "GitHub Work", "octo", "hunter2", "https://github.com", ""));
    // The upper-case Ä and É let the lower-case query "ärzte émile straße" below check that case
    // folding reaches beyond ASCII.
    ASSERT_TRUE(v.AddEntry(1, "Ärztekammer", "ÉMILE", "secret", "", "Straße 5"));
    ASSERT_TRUE(v.AddEntry(1, "网易邮箱", "mail", "pw", "https://mail.163.com", "工作"));
    struct Case {
        const char* query;
        std::vector<int> hits;  // indexes in the vault
    };
    // A blank query has no words, so it keeps every entry. "https" matches only through the
    // address field, which entry 1 leaves empty.
    for (const Case& c : std::vector<Case>{
             {"github", {0}},
             {"GITHUB octo", {0}},         // every word, any field
             {"github émile", {}},         // words in different entries
             {"ärzte émile straße", {1}},  // case of every script
             {"邮箱 工作", {2}},
             {"hunter2", {}},              // passwords are never searched
             {"https", {0, 2}},
             {"  ", {0, 1, 2}},
         }) {
        EntrySearch search;
        std::vector<int> got;
        // Find returns pointers, and each is turned into its vault index by comparing addresses
        // with the vault's own entries. So got keeps Find's order, and the ascending expectations
        // require results in vault order.
        for (const PasswordEntry* e : search.Find(v, c.query)) {
            int i = 0;
            for (const PasswordEntry& x : v.entries()) {
                if (&x == e) got.push_back(i);
                ++i;
            }
        }
        EXPECT_EQ(got, c.hits) << c.query;
    }
}

TEST(PasswordGeneratorTest, AlphabetsAndLengths) {
    GeneratorSettings all;
    // The default settings give every class in a fixed order: ten digits, 26 lower-case letters,
    // the ten digits again, 26 upper-case letters and 14 symbols, 86 places in all.
    EXPECT_EQ(GeneratorAlphabet(all),
              "0123456789qazwsxedcrfvtgbyhnujmikolp0123456789QAZXSWEDCVFRTGBNHYUJMKIOLP!@#$%^&*()_+-=");
    struct Case {
        bool lower, upper, digits, symbols, noLookalike;
        const char* alphabet;
    };
    for (const Case& c : std::vector<Case>{
             {false, false, true, false, false, "01234567890123456789"},
             {false, false, true, false, true, "2345678923456789"},
             {false, false, false, true, false, "!@#$%^&*()_+-="},
             {false, false, false, false, false,  // none named: all of them
              "0123456789qazwsxedcrfvtgbyhnujmikolp0123456789QAZXSWEDCVFRTGBNHYUJMKIOLP!@#$%^&*()_+-="},
             {true, true, false, false, true,
              "qazwsxedcrfvtgbyhnujmikpQAZXSWEDCVFRTGBNHYUJMKLP"},
         }) {
        // Braced initialisation fills the length and then the five flags by declaration order, so
        // this line relies on GeneratorSettings declaring them in the same order as Case.
        GeneratorSettings s{16, c.lower, c.upper, c.digits, c.symbols, c.noLookalike};
        EXPECT_EQ(GeneratorAlphabet(s), c.alphabet);
        std::string p;
        ASSERT_TRUE(GeneratePassword(s, &p));
        EXPECT_EQ(p.size(), 16u);
        EXPECT_EQ(p.find_first_not_of(c.alphabet), std::string::npos) << p;
    }
    std::string p;
    for (int length : {1, 8, 128, 500}) {
        // Only the length is given, so every flag keeps its default. The expected size is the
        // request clamped to kMinGeneratedLength..kMaxGeneratedLength, whichever limit it crosses.
        ASSERT_TRUE(GeneratePassword(GeneratorSettings{length}, &p));
        EXPECT_EQ(p.size(), static_cast<size_t>(std::clamp(length, kMinGeneratedLength, kMaxGeneratedLength)));
    }
    // Every place is drawn: 4000 characters of 86 places miss none.
    std::set<char> seen;
    // Forty default-settings passwords of 100 characters give the 4000 draws; the set keeps each
    // distinct character once.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(GeneratePassword(GeneratorSettings{100}, &p));
        seen.insert(p.begin(), p.end());
    }
    EXPECT_EQ(seen.size(), 76u);  // 86 places, the ten digits twice
}

TEST(PasswordStrengthTest, LevelsAndOfflineTime) {
    struct Case {
        const char* password;
        StrengthLevel level;
    };
    for (const Case& c : std::vector<Case>{{"123456", StrengthLevel::kWeak},
                                           {"password", StrengthLevel::kWeak},
                                           {"correct horse battery staple", StrengthLevel::kStrong},
                                           {"v(aWKVmDm4x75CjT", StrengthLevel::kStrong}}) {
        PasswordStrength s = EstimateStrength(c.password);
        // On failure the message shows the estimate as the power of ten it stands for.
        EXPECT_EQ(s.level, c.level) << c.password << " 10^" << s.guessesLog10;
    }
    PasswordStrength weak = EstimateStrength("123456");
    PasswordStrength strong = EstimateStrength("correct horse battery staple");
    // The offline time must be under a second for "123456" and above a thousand 365-day years for
    // the four-word passphrase.
    EXPECT_LT(OfflineGuessSeconds(weak), 1.0);
    EXPECT_GT(OfflineGuessSeconds(strong), 3600.0 * 24 * 365 * 1000);
    // Seconds times kVaultGuessesPerSecond must give back 10^guessesLog10 to a relative error of
    // 1e-9. In other words, the time is the guess count divided by that rate.
    EXPECT_NEAR(OfflineGuessSeconds(strong) * kVaultGuessesPerSecond, std::pow(10.0, strong.guessesLog10),
                std::pow(10.0, strong.guessesLog10) * 1e-9);
}

}  // namespace
}  // namespace vault
