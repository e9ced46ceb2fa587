#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace online {

// Standard Base64 ("A–Z a–z 0–9 + /", "=" padding), as the web service and
// the machine identifier speak it.

// Encodes `length` bytes: three bytes give four characters; a final single
// byte gives two characters and "==", a final pair three characters and "=".
std::string Base64Encode(const void* data, size_t length);
inline std::string Base64Encode(std::string_view bytes) {
    return Base64Encode(bytes.data(), bytes.size());
}

// Decodes four characters at a time, with these stop rules (which the
// protocol relies on, so malformed text gives a short result, never an
// error): each group always yields its first byte, made from its first two
// characters whatever they are; when the third character is not in the
// alphabet ("=", any other code, or past the end of the text) decoding stops
// after that byte; when the fourth is not, it stops after the second byte;
// otherwise the group yields three bytes and decoding goes on. The result is
// never longer than the text.
std::string Base64Decode(std::string_view text);

}  // namespace online
