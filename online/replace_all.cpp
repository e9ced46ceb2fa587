/*
 * Copies the spans between matches and the replacement for each match, in one left-to-right pass.
 */
#include "online/replace_all.h"

namespace online {

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
    // An empty pattern would match at every position without advancing.
    if (find.empty()) return std::string(text);
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(find, pos)) != std::string_view::npos;) {
        out.append(text, pos, hit - pos);
        out.append(replacement);
        pos = hit + find.size();
    }
    out.append(text, pos, std::string_view::npos);
    return out;
}

}  // namespace online
