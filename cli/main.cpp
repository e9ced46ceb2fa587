// corvex-cli: a command-line front end on the vault operations, for
// scripting and headless use.
#include <cstring>
#include <iostream>
#include <set>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/i18n.h"

namespace cli {

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"create", CmdCreate, "create VAULT [--new-unlock-file FILE]"},
        {"check", CmdCheck, "check VAULT"},
        {"info", CmdInfo, "info VAULT [--json]"},
        {"groups", CmdGroups, "groups VAULT [--json]"},
        {"add-group", CmdAddGroup, "add-group VAULT --parent ID NAME"},
        {"rename-group", CmdRenameGroup, "rename-group VAULT ID NAME"},
        {"rm-group", CmdRmGroup, "rm-group VAULT ID"},
        {"entries", CmdEntries, "entries VAULT [--group ID] [--show-passwords] [--json]"},
        {"add-entry", CmdAddEntry,
         "add-entry VAULT [--group ID] [--title T] [--user U] [--password] [--address A] "
         "[--note N]"},
        {"edit-entry", CmdEditEntry,
         "edit-entry VAULT INDEX [--title T] [--user U] [--password] [--address A] [--note N]"},
        {"rm-entry", CmdRmEntry, "rm-entry VAULT INDEX"},
        {"files", CmdFiles, "files VAULT [--group ID] [--json]"},
        {"add", CmdAdd, "add VAULT FILE... [--group ID] [--delete-sources]"},
        {"export", CmdExport, "export VAULT --to DIR NAME... [--group ID]"},
        {"rm-file", CmdRmFile, "rm-file VAULT NAME... [--group ID]"},
        {"passwd", CmdPasswd, "passwd VAULT [--new-unlock-file FILE]"},
        {"compact", CmdCompact, "compact VAULT"},
    };
    return commands;
}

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

int UsageError(const char* name, const std::string& error) {
    std::cerr << "corvex-cli " << name << ": " << error << "\n";
    for (const Command& c : Commands()) {
        if (std::strcmp(c.name, name) == 0)
            std::cerr << _("usage:") << " corvex-cli " << c.usage << "\n";
    }
    return kExitUsage;
}

namespace {

void PrintUsage(std::ostream& out) {
    out << _("usage:") << " corvex-cli COMMAND ...\n\n";
    for (const Command& c : Commands()) out << "  corvex-cli " << c.usage << "\n";
    out << "\n"
        << _("Commands that open a vault read its password from the terminal, or the first\n"
             "line of standard input with --password-stdin, or use --unlock-file FILE.\n");
}

}  // namespace
}  // namespace cli

int main(int argc, char** argv) {
    cli::InitMessages();
    if (argc < 2) {
        cli::PrintUsage(std::cerr);
        return cli::kExitUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        cli::PrintUsage(std::cout);
        return cli::kExitOk;
    }
    std::vector<std::string> words(argv + 2, argv + argc);
    for (const cli::Command& c : cli::Commands()) {
        if (name == c.name) return c.run(words);
    }
    std::cerr << "corvex-cli: " << cli::Fmt(_("unknown command {}"), {name}) << "\n";
    cli::PrintUsage(std::cerr);
    return cli::kExitUsage;
}
