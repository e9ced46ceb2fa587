#pragma once

// Case folding of UTF-8 texts for matching as a user reads them: letters of
// every script that has case (not only ASCII) in lower case; other
// characters, Chinese included, kept as they are. Unicode case mapping does
// not depend on the user's language here, so every user gets the same result.

#include <string>
#include <string_view>

namespace platform {

// The code points of `utf8` in lower case; invalid bytes become U+FFFD.
std::wstring LowerCaseCodePoints(std::string_view utf8);

// `utf8` with every letter in lower case, for case-insensitive matching by
// substring. Invalid bytes become U+FFFD.
std::string FoldCase(std::string_view utf8);

}  // namespace platform
