/*
 * Converts zxcvbn's entropy in bits into a log10 guess count, a score from 0 to 4 and one of four
 * levels, and turns that count into seconds at the vault's guess rate.
 */
#include "vault/password_strength.h"

#include <zxcvbn.h>

#include <cmath>
#include <string>

namespace vault {

PasswordStrength EstimateStrength(std::string_view password) {
    const std::string text(password);  // zxcvbn reads a NUL-terminated text
    const double bits = ZxcvbnMatch(text.c_str(), nullptr, nullptr);
    PasswordStrength s;
    // Bits become decimal digits: 40 bits gives about 12.04 (score 4), and 20 bits gives about
    // 6.02 (score 2).
    s.guessesLog10 = bits * std::log10(2.0);
    // zxcvbn's own score boundaries: 10^3, 10^6, 10^8 and 10^10 guesses.
    s.score = s.guessesLog10 < 3 ? 0 : s.guessesLog10 < 6 ? 1 : s.guessesLog10 < 8 ? 2
              : s.guessesLog10 < 10 ? 3 : 4;
    s.level = s.score <= 1 ? StrengthLevel::kWeak : s.score == 2 ? StrengthLevel::kFair
              : s.score == 3 ? StrengthLevel::kGood : StrengthLevel::kStrong;
    return s;
}

double OfflineGuessSeconds(const PasswordStrength& strength) {
    // A guessesLog10 of 9 gives 10^9 / 4e6 = 250 seconds.
    return std::pow(10.0, strength.guessesLog10) / kVaultGuessesPerSecond;
}

}  // namespace vault
