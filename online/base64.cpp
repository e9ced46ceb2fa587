/*
 * Converts bytes to and from standard Base64 text. Encoding packs each three input bytes into a
 * 24-bit value and emits four 6-bit alphabet indices. Decoding maps characters back through a
 * table built at compile time from the same alphabet, so the two directions always agree on a
 * character's value.
 */
#include "online/base64.h"

#include <array>

namespace online {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotInAlphabet = 255;

constexpr std::array<uint8_t, 128> MakeDecodeTable() {
    std::array<uint8_t, 128> table{};
    // Every entry starts as kNotInAlphabet, so '=', whitespace and any other code outside the
    // alphabet decode as that marker.
    for (auto& v : table) v = kNotInAlphabet;
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<uint8_t, 128> kDecodeTable = MakeDecodeTable();

// The value of the character at `i`, or kNotInAlphabet past the end.
uint8_t ValueAt(std::string_view text, size_t i) {
    // Reading past the end returns the marker, so a short last group stops decoding just as
    // padding would.
    if (i >= text.size()) return kNotInAlphabet;
    auto c = static_cast<unsigned char>(text[i]);
    // Bytes of 128 and above would index past the 128-entry table, so they are mapped to the
    // marker here.
    return c < 128 ? kDecodeTable[c] : kNotInAlphabet;
}

}  // namespace

std::string Base64Encode(const void* data, size_t length) {
    const auto* in = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (length - i == 1) {
        // One byte left: 'M' (0x4D) gives 0x4D>>2 = 19, which is 'T', and (0x4D&3)<<4 = 16, which
        // is 'Q', so the output is "TQ==".
        out += kAlphabet[in[i] >> 2];
        out += kAlphabet[(in[i] & 3) << 4];
        out += "==";
    } else if (length - i == 2) {
        out += kAlphabet[in[i] >> 2];
        out += kAlphabet[((in[i] & 3) << 4) | (in[i + 1] >> 4)];
        out += kAlphabet[(in[i + 1] & 15) << 2];
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 1);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint8_t v0 = ValueAt(text, i), v1 = ValueAt(text, i + 1);
        uint8_t v2 = ValueAt(text, i + 2), v3 = ValueAt(text, i + 3);
        // The casts keep the low 8 bits. For "TQ==", (19<<2)|(16>>4) = 76|1 = 77, which is 'M';
        // the '=' then stops the loop.
        out += static_cast<char>(static_cast<uint8_t>((v0 << 2) | (v1 >> 4)));
        if (v2 == kNotInAlphabet) break;
        out += static_cast<char>(static_cast<uint8_t>((v1 << 4) | (v2 >> 2)));
        if (v3 == kNotInAlphabet) break;
        out += static_cast<char>(static_cast<uint8_t>((v2 << 6) | v3));
    }
    return out;
}

}  // namespace online
