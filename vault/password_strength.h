#pragma once

// How hard a password is to guess, as the windows' strength meter and
// `corvex-cli estimate` show it: zxcvbn's estimate of the guesses an attacker
// needs, its score, and four levels for a person. For a vault password the
// time to guess it offline follows from the format's rate: the key is one
// MD5 of the password, so whoever holds the file tests guesses at the speed
// of MD5.

#include <string_view>

namespace vault {

enum class StrengthLevel { kWeak, kFair, kGood, kStrong };

struct PasswordStrength {
    double guessesLog10 = 0;  // log10 of the estimated number of guesses
    int score = 0;            // zxcvbn's score, 0 (too guessable) to 4
    StrengthLevel level = StrengthLevel::kWeak;
};

// Guesses per second one processor core makes against a vault file: one MD5
// of a short password each, measured with bench/cli/guess_rate on the
// development machine (x86-64, OpenSSL 3.0).
inline constexpr double kVaultGuessesPerSecond = 4.0e6;

// The estimate for `password` (UTF-8). Levels: scores 0 and 1 are weak,
// 2 fair, 3 good, 4 strong.
PasswordStrength EstimateStrength(std::string_view password);

// Seconds one core needs to make the estimated guesses against a vault file.
double OfflineGuessSeconds(const PasswordStrength& strength);

}  // namespace vault
