#pragma once

#include <string>
#include <string_view>

namespace online {

// A copy of `text` in which every occurrence of `find` is replaced by
// `replacement`, scanning left to right and resuming after the inserted
// text; an empty `replacement` removes the occurrences. An empty `find`
// leaves the text as it is.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

}  // namespace online
