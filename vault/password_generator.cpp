/*
 * Builds a character pool from the chosen classes and draws a password from it, byte by byte, out
 * of the secure random source. GeneratorAlphabet filters one fixed alphabet and keeps its repeats,
 * so a repeated character keeps its extra weight. GeneratePassword draws uniformly over those
 * places by rejection sampling and wipes its buffers when it fails or finishes.
 */
#include "vault/password_generator.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/random.h"

namespace vault {
namespace {

constexpr char kAlphabet[] =
    "0123456789qazwsxedcrfvtgbyhnujmikolp0123456789QAZXSWEDCVFRTGBNHYUJMKIOLP!@#$%^&*()_+-=";
constexpr char kLookalikes[] = "0Oo1lI";

}  // namespace

std::string GeneratorAlphabet(const GeneratorSettings& s) {
    const bool any = s.lower || s.upper || s.digits || s.symbols;
    std::string out;
    for (const char* p = kAlphabet; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Each character is classed as lower, upper or digit, and anything else counts as a
        // symbol; with no class chosen, every character is wanted.
        const bool wanted = !any || (std::islower(c) ? s.lower
                                     : std::isupper(c) ? s.upper
                                     : std::isdigit(c) ? s.digits
                                                       : s.symbols);
        if (!wanted || (s.noLookalike && std::strchr(kLookalikes, *p))) continue;
        out.push_back(*p);
    }
    return out;
}

bool GeneratePassword(const GeneratorSettings& settings, std::string* password) {
    const std::string alphabet = GeneratorAlphabet(settings);
    const int length = std::clamp(settings.length, kMinGeneratedLength, kMaxGeneratedLength);
    password->clear();
    // Rejection sampling keeps every place equally likely: bytes at or above
    // the largest multiple of the alphabet's size are drawn again.
    const unsigned limit = 256 - 256 % alphabet.size();
    // With the full 86-place alphabet, 256 % 86 is 84 and the limit is 172: bytes 0 to 171 land on
    // each place exactly twice, and bytes 172 to 255 are dropped.
    uint8_t bytes[64];
    while (password->size() < static_cast<size_t>(length)) {
        if (!platform::SecureRandomBytes(bytes, sizeof bytes)) {
            // The partial password is overwritten before it is cleared, so the drawn characters do
            // not stay in its buffer.
            std::fill(password->begin(), password->end(), '\0');
            password->clear();
            return false;
        }
        for (uint8_t b : bytes) {
            // Once the length is reached, the rest of the batch is skipped.
            if (b >= limit || password->size() == static_cast<size_t>(length)) continue;
            password->push_back(alphabet[b % alphabet.size()]);
        }
    }
    // The last batch of random bytes is zeroed before returning.
    std::fill(std::begin(bytes), std::end(bytes), uint8_t{0});
    return true;
}

}  // namespace vault
