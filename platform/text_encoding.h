#pragma once

#include <string>
#include <string_view>

namespace platform {

// The vault file and the wire format store text as GB18030 bytes (GBK text
// gives identical bytes); the UI, the file system and the CLI speak UTF-8.
// Both conversions refuse input they cannot convert exactly: they return
// false and leave *out empty, never a mangled text.
bool Utf8ToGb18030(std::string_view utf8, std::string* out);
bool Gb18030ToUtf8(std::string_view gb, std::string* out);

// Length of the valid UTF-8 sequence at the start of `s` (shortest form, no
// surrogates, at most U+10FFFF), or 0 when it does not start with one (an
// empty `s` included).
size_t Utf8SequenceLength(std::string_view s);

}  // namespace platform
