#pragma once

// Conversion between the UTF-8 the program speaks and the text fields a vault
// stores: GB18030 bytes followed by a NUL, or nothing for an empty text.

#include <string>
#include <string_view>

#include "platform/status.h"

namespace vault {

// UTF-8 -> stored bytes with NUL; an empty text gives an empty string.
// InvalidArgument when the text holds a NUL or cannot be converted; `what`
// names the field in the message ("title").
platform::Status EncodeText(std::string_view utf8, std::string_view what, std::string* stored);
// Stored bytes -> UTF-8, up to the first NUL. Corruption when the bytes are
// not valid GB18030.
platform::Status DecodeText(std::string_view stored, std::string* utf8);

}  // namespace vault
