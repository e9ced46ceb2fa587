#pragma once

// The password generator of the windows and of corvex-cli: each character
// drawn independently and uniformly, with the system's secure random source,
// from the places of one alphabet. With every class chosen and look-alikes
// kept, that alphabet is the windows' 86 places
// "0123456789qazwsxedcrfvtgbyhnujmikolp0123456789QAZXSWEDCVFRTGBNHYUJMKIOLP!@#$%^&*()_+-="
// (the digits occur twice); fewer classes keep only their characters of it,
// in the same proportions.

#include <string>

namespace vault {

// The generators make this many characters unless told otherwise.
inline constexpr int kGeneratedLength = 20;
// The lengths a generator setting may ask for.
inline constexpr int kMinGeneratedLength = 8;
inline constexpr int kMaxGeneratedLength = 128;

struct GeneratorSettings {
    int length = kGeneratedLength;
    // The character classes drawn from; none chosen counts as all four.
    bool lower = true;
    bool upper = true;
    bool digits = true;
    bool symbols = true;
    // Leaves out characters easily read as one another: 0 O o 1 l I.
    bool noLookalike = false;
};

// The places of the alphabet `settings` draw from (a character that occurs
// twice has two places).
std::string GeneratorAlphabet(const GeneratorSettings& settings);

// A new password of settings.length characters (clamped to the allowed
// lengths). False only when the system gives no random bytes.
bool GeneratePassword(const GeneratorSettings& settings, std::string* password);

}  // namespace vault
