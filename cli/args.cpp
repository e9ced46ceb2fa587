/*
 * Splits command-line words into positional words, valued options and flags, then answers lookups
 * on them, reading integers strictly. Parse fills the three containers in one pass and stops at
 * the first bad word; Value, IntValue and Has only read back what Parse stored.
 */
#include "cli/args.h"

#include <charconv>

#include "cli/i18n.h"

namespace cli {

bool ParseInt(const std::string& text, int* out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The '+' is skipped by hand because from_chars accepts only a leading '-'. The result is true
    // only when something is left after the sign, the whole of it is digits and the number fits an
    // int, so "+", "12a" and "99999999999" all fail.
    if (begin != end && *begin == '+') ++begin;
    auto [p, ec] = std::from_chars(begin, end, *out);
    return begin != end && ec == std::errc() && p == end;
}

bool Args::Parse(const std::vector<std::string>& words, const std::set<std::string>& value_options,
                 const std::set<std::string>& flag_options, std::string* error) {
    bool options_done = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Words shorter than three characters or not starting with "--" are positional, so "-" and
        // "-x" never reach option parsing. After a bare "--", every later word is positional, even
        // "--x" or a second "--".
        if (options_done || w.size() < 3 || w.compare(0, 2, "--") != 0) {
            if (w == "--" && !options_done) {
                options_done = true;
                continue;
            }
            positional_.push_back(w);
            continue;
        }
        std::string name = w;
        std::optional<std::string> inline_value;
        // Only the first '=' splits, so "--name=a=b" gives the value "a=b".
        if (size_t eq = w.find('='); eq != std::string::npos) {
            name = w.substr(0, eq);
            inline_value = w.substr(eq + 1);
        }
        if (value_options.count(name)) {
            if (inline_value) {
                values_[name] = *inline_value;
            } else if (i + 1 < words.size()) {
                values_[name] = words[++i];
            } else {
                *error = Fmt(_("{} needs a value"), {name});
                return false;
            }
        } else if (flag_options.count(name) && !inline_value) {
            flags_.insert(name);
        } else {
            *error = Fmt(_("unknown option {}"), {w});
            return false;
        }
    }
    return true;
}

std::optional<std::string> Args::Value(const std::string& option) const {
    auto it = values_.find(option);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool Args::IntValue(const std::string& option, int default_value, int* out,
                    std::string* error) const {
    auto v = Value(option);
    if (!v) {
        *out = default_value;
        return true;
    }
    if (!ParseInt(*v, out)) {
        *error = Fmt(_("{} takes a whole number, not \"{}\""), {option, *v});
        return false;
    }
    return true;
}

}  // namespace cli
