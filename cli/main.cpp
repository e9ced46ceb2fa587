// corvex-cli: a command-line front end on the vault operations, for
// scripting and headless use.
#include <cstring>
#include <iostream>
#include <set>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/i18n.h"
#include "platform/heap.h"

#ifndef CORVEX_VERSION
// The text --version prints when the build defines no version.
#define CORVEX_VERSION "0"
#endif

namespace cli {

// Built once on the first call. FindCommand searches it and PrintUsage lists it in this order.
// Summaries are only marked with N_, so they stay English here and are translated when
// PrintCommandHelp prints them. Usage lines are never translated.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"create", CmdCreate, "create VAULT [--new-unlock-file FILE]",
         N_("Creates a new vault with the default groups.")},
        {"check", CmdCheck, "check VAULT [--json]", N_("Tells whether a file is a sound vault.")},
        {"info", CmdInfo, "info VAULT [--json]", N_("Shows a vault's sizes and counts.")},
        {"groups", CmdGroups, "groups VAULT [--json]", N_("Lists the group tree of both libraries.")},
        {"add-group", CmdAddGroup, "add-group VAULT --parent ID NAME",
         N_("Adds a group and prints its id.")},
        {"rename-group", CmdRenameGroup, "rename-group VAULT ID NAME", N_("Renames a group.")},
        {"rm-group", CmdRmGroup, "rm-group VAULT ID",
         N_("Deletes a group with its subgroups, entries and files.")},
        {"entries", CmdEntries, "entries VAULT [--group ID] [--show-passwords] [--json]",
         N_("Lists the entries of the password library with their index.")},
        {"show", CmdShow, "show VAULT (INDEX | --title T [--group ID]) [--show-password] [--json]",
         N_("Shows one entry; its password only with --show-password.")},
        {"search", CmdSearch, "search VAULT TERM... [--json]",
         N_("Finds the entries whose title, user name, address or note hold every term.")},
        {"clip", CmdClip,
         "clip VAULT (INDEX | --title T [--group ID]) [--field password|user|address] "
         "[--timeout S]",
         N_("Copies a field of an entry to the clipboard and clears it after S seconds.")},
        {"add-entry", CmdAddEntry,
         "add-entry VAULT [--group ID] [--title T] [--user U] [--password] [--address A] "
         "[--note N]",
         N_("Adds an entry and prints its index.")},
        {"edit-entry", CmdEditEntry,
         "edit-entry VAULT INDEX [--title T] [--user U] [--password] [--address A] [--note N]",
         N_("Changes the given fields of an entry.")},
        {"mv-entry", CmdMvEntry, "mv-entry VAULT INDEX --group ID",
         N_("Moves an entry to another group of the password library.")},
        {"rm-entry", CmdRmEntry, "rm-entry VAULT INDEX", N_("Deletes an entry.")},
        {"import", CmdImport,
         "import VAULT FILE [--format F] [--group ID] [--dry-run] [--json]",
         N_("Adds the entries of another password manager's export, in one save.")},
        {"export-entries", CmdExportEntries, "export-entries VAULT [--group ID] --to FILE.csv",
         N_("Writes the entries, every field, to a CSV file that import reads back.")},
        {"batch", CmdBatch, "batch VAULT",
         N_("Applies JSON lines from standard input in one save: all of them or none.")},
        {"files", CmdFiles, "files VAULT [--group ID] [--json]",
         N_("Lists the stored files of a group.")},
        {"add", CmdAdd, "add VAULT FILE... [--group ID] [--delete-sources]",
         N_("Stores files in the vault.")},
        {"export", CmdExport, "export VAULT --to DIR NAME... [--group ID]",
         N_("Writes stored files to a folder.")},
        {"mv-file", CmdMvFile, "mv-file VAULT NAME [--group ID] --to-group ID",
         N_("Moves a stored file to another group of the file library.")},
        {"rename-file", CmdRenameFile, "rename-file VAULT NAME NEW [--group ID]",
         N_("Renames a stored file.")},
        {"rm-file", CmdRmFile, "rm-file VAULT NAME... [--group ID]", N_("Deletes stored files.")},
        {"passwd", CmdPasswd, "passwd VAULT [--new-unlock-file FILE]",
         N_("Changes the vault password and re-encrypts everything.")},
        {"compact", CmdCompact, "compact VAULT",
         N_("Rewrites the vault without the space of removed files.")},
        {"generate", CmdGenerate,
         "generate [--length N] [--lower] [--upper] [--digits] [--symbols] [--no-lookalike] "
         "[--json]",
         N_("Prints a random password made as the windows make it.")},
        {"estimate", CmdEstimate, "estimate [PASSWORD] [--json]",
         N_("Rates a password's strength and the time to guess it offline.")},
    };
    return commands;
}

namespace {

// Prints every command's usage line, then the notes on unlocking and on help. main sends this to
// stderr after an error and to stdout when help was asked for.
void PrintUsage(std::ostream& out) {
    out << _("usage:") << " corvex-cli COMMAND ...\n\n";
    for (const Command& c : Commands()) out << "  corvex-cli " << c.usage << "\n";
    out << "\n"
        << _("Commands that open a vault read its password from the terminal, or the first\n"
             "line of standard input with --password-stdin, or use --unlock-file FILE.\n")
        << _("corvex-cli help COMMAND describes one command; man corvex-cli tells everything.\n");
}

// The default empty summary prints nothing after the usage line.
void PrintCommandHelp(const Command& c) {
    std::cout << _("usage:") << " corvex-cli " << c.usage << "\n\n";
    if (c.summary && *c.summary) std::cout << _(c.summary) << "\n";
}

// Whether a command's words ask for its help (before a "--").
bool AsksHelp(const std::vector<std::string>& words) {
    // A "--help" after "--" is not a help request. For example, "estimate -- --help" hands
    // "--help" on to the command as a word.
    for (const std::string& w : words) {
        if (w == "--") return false;
        if (w == "--help" || w == "-h") return true;
    }
    return false;
}

}  // namespace
}  // namespace cli

// Messages are set up before any output, so even the first usage text follows the locale. The
// checks run in a fixed order: version, general help, table lookup, per-command help, then running
// the command.
int main(int argc, char** argv) {
    platform::PrepareHeapForShortRun();
    cli::InitMessages();
    // With no command name, the full usage goes to stderr and the status is kExitUsage.
    if (argc < 2) {
        cli::PrintUsage(std::cerr);
        return cli::kExitUsage;
    }
    std::string name = argv[1];
    // Everything after the command name; the command parses these words itself.
    std::vector<std::string> words(argv + 2, argv + argc);
    if (name == "--version" || name == "-V") {
        std::cout << "corvex-cli " << CORVEX_VERSION << "\n";
        return cli::kExitOk;
    }
    // "help COMMAND" prints one command's help. Bare "help", "--help" or "-h" prints the full
    // usage on stdout and exits with kExitOk.
    if (name == "--help" || name == "-h" || name == "help") {
        if (name == "help" && !words.empty()) {
            const cli::Command* c = cli::FindCommand(words[0]);
            // An unknown name wins over extra words: "help nosuch x" reports "unknown command
            // nosuch", while "help show x" reports "too many arguments". That pattern has no "{}",
            // so Fmt ignores the word passed with it.
            if (!c || words.size() > 1) {
                std::cerr << "corvex-cli: "
                          << cli::Fmt(c ? _("too many arguments")
                                        : _("unknown command {}"), {words[0]})
                          << "\n";
                return cli::kExitUsage;
            }
            cli::PrintCommandHelp(*c);
            return cli::kExitOk;
        }
        cli::PrintUsage(std::cout);
        return cli::kExitOk;
    }
    const cli::Command* c = cli::FindCommand(name);
    // An unknown command gets its error line followed by the full usage, both on stderr.
    if (!c) {
        std::cerr << "corvex-cli: " << cli::Fmt(_("unknown command {}"), {name}) << "\n";
        cli::PrintUsage(std::cerr);
        return cli::kExitUsage;
    }
    // A help request before "--" wins over running the command, so "rm-entry VAULT 3 --help"
    // prints help and changes nothing.
    if (cli::AsksHelp(words)) {
        cli::PrintCommandHelp(*c);
        return cli::kExitOk;
    }
    // The command's exit status becomes the program's.
    return cli::RunCommand(c->run, words, cli::WantsJson(words));
}
