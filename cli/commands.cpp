// The command table's lookups and the usage errors every command reports
// the same way. The table itself, Commands(), is in main.cpp.
#include <iostream>

#include "cli/commands.h"
#include "cli/i18n.h"

namespace cli {

// A linear scan in table order that returns the first entry whose name matches. The pointer stays
// valid for the whole run because Commands() hands out a reference to a static vector.
const Command* FindCommand(const std::string& name) {
    for (const Command& c : Commands()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

// Counts are checked only after Args::Parse succeeds, against the positional words alone. For
// example, with min 1 and max 1, two positionals give "too many arguments". On failure the error
// is printed here; UsageError's status is dropped, so the caller picks its own return.
bool ParseCommand(const char* name, const std::vector<std::string>& words,
                  std::set<std::string> value_options, std::set<std::string> flag_options,
                  size_t min_positional, size_t max_positional, Args* args) {
    std::string error;
    bool ok = args->Parse(words, value_options, flag_options, &error);
    if (ok && args->positional().size() < min_positional) {
        error = _("missing arguments");
        ok = false;
    } else if (ok && args->positional().size() > max_positional) {
        error = _("too many arguments");
        ok = false;
    }
    if (ok) return true;
    UsageError(name, error);
    return false;
}

// With JSON errors on, both lines go through Complain instead of straight to stderr. The usage
// line is added only when `name` is in the table, and both paths return kExitUsage.
int UsageError(const char* name, const std::string& error) {
    const Command* c = FindCommand(name);
    if (JsonErrors()) {
        Complain(std::string(name) + ": " + error);
        if (c) Complain(std::string(_("usage:")) + " corvex-cli " + c->usage);
        return kExitUsage;
    }
    std::cerr << "corvex-cli " << name << ": " << error << "\n";
    if (c) std::cerr << _("usage:") << " corvex-cli " << c->usage << "\n";
    return kExitUsage;
}

}  // namespace cli
