#pragma once

#include <set>
#include <string>
#include <vector>

#include "cli/args.h"

namespace cli {

// A command's entry: `words` are the arguments after the command's name.
// Returns one of the exit statuses of cli/report.h.
using CommandFn = int (*)(const std::vector<std::string>& words);

struct Command {
    const char* name;
    CommandFn run;
    const char* usage;
    const char* summary = "";  // one sentence for `help COMMAND`, in English
};

// Every command corvex-cli knows, in the order `--help` lists them.
const std::vector<Command>& Commands();
// The command named `name`, or nullptr.
const Command* FindCommand(const std::string& name);

int CmdCreate(const std::vector<std::string>& words);
int CmdCheck(const std::vector<std::string>& words);
int CmdInfo(const std::vector<std::string>& words);
int CmdGroups(const std::vector<std::string>& words);
int CmdAddGroup(const std::vector<std::string>& words);
int CmdRenameGroup(const std::vector<std::string>& words);
int CmdRmGroup(const std::vector<std::string>& words);
int CmdEntries(const std::vector<std::string>& words);
int CmdAddEntry(const std::vector<std::string>& words);
int CmdEditEntry(const std::vector<std::string>& words);
int CmdRmEntry(const std::vector<std::string>& words);
int CmdShow(const std::vector<std::string>& words);
int CmdSearch(const std::vector<std::string>& words);
int CmdClip(const std::vector<std::string>& words);
int CmdMvEntry(const std::vector<std::string>& words);
int CmdBatch(const std::vector<std::string>& words);
int CmdMvFile(const std::vector<std::string>& words);
int CmdRenameFile(const std::vector<std::string>& words);
int CmdGenerate(const std::vector<std::string>& words);
int CmdEstimate(const std::vector<std::string>& words);
int CmdFiles(const std::vector<std::string>& words);
int CmdAdd(const std::vector<std::string>& words);
int CmdExport(const std::vector<std::string>& words);
int CmdRmFile(const std::vector<std::string>& words);
int CmdPasswd(const std::vector<std::string>& words);
int CmdCompact(const std::vector<std::string>& words);
int CmdImport(const std::vector<std::string>& words);
int CmdExportEntries(const std::vector<std::string>& words);

// Prints a usage error with the command's usage line; returns kExitUsage.
int UsageError(const char* name, const std::string& error);

// Parses `words` for a command; on a usage error prints it and the command's
// usage line and returns false.
bool ParseCommand(const char* name, const std::vector<std::string>& words,
                  std::set<std::string> value_options, std::set<std::string> flag_options,
                  size_t min_positional, size_t max_positional, Args* args);

}  // namespace cli
