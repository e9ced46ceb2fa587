#pragma once

// Ordering and matching of UTF-8 texts as a user reads them: the locale's
// collation for sorting names, case folding for searching. Both ignore case
// (of every script that has one, not only ASCII); other characters, Chinese
// included, are kept as they are.

#include <string>
#include <string_view>

namespace DuiLib {

// A key whose byte order (std::string comparison) is the collation of
// `utf8` in the user's locale (LC_ALL, LC_COLLATE or LANG; code-point order
// when that locale is not installed), ignoring case. Invalid UTF-8 bytes
// collate as U+FFFD.
std::string CollationKey(std::string_view utf8);

// `utf8` with every letter in lower case, for case-insensitive matching by
// substring. Invalid bytes become U+FFFD.
std::string FoldCase(std::string_view utf8);

}  // namespace DuiLib
