#pragma once

// Output is always valid UTF-8: bytes of a vault that are not text (a
// damaged time stamp, a name in no known encoding) never reach a terminal
// or a JSON reader as they are.

#include <string>
#include <string_view>

namespace cli {

// `bytes` with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// ValidUtf8, and control characters (which could move the cursor or change
// the terminal) written as escapes: \t, \n, \r, \xHH, \u0080..\u009f.
std::string Printable(std::string_view bytes);

}  // namespace cli
