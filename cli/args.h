#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/report.h"

namespace cli {

// A parsed command line: positional words, options with a value
// ("--group 3" or "--group=3") and flags ("--json"). "--" ends the options.
class Args {
  public:
    // Parses `words` knowing which options take a value and which are flags.
    // False with *error set for an unknown option or a missing value.
    bool Parse(const std::vector<std::string>& words, const std::set<std::string>& value_options,
               const std::set<std::string>& flag_options, std::string* error);

    const std::vector<std::string>& positional() const { return positional_; }
    bool Has(const std::string& option) const {
        return values_.count(option) > 0 || flags_.count(option) > 0;
    }
    std::optional<std::string> Value(const std::string& option) const;
    // The option's value as an integer; false (and *error) when present but not one.
    bool IntValue(const std::string& option, int default_value, int* out, std::string* error) const;

  private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
};

// Parses a whole decimal integer (optional sign); false for anything else.
bool ParseInt(const std::string& text, int* out);

}  // namespace cli
