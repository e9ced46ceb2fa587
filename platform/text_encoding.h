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

}  // namespace platform
