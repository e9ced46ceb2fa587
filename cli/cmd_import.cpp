// import, export-entries: other password managers' exports in, our CSV out.
#include <iostream>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/json_out.h"
#include "cli/library.h"
#include "cli/session.h"
#include "platform/file_system.h"
#include "vault/entry_csv.h"
#include "vault/import_plan.h"

namespace cli {
namespace {

// Exports larger than this are refused rather than read into memory: ten
// times what a full main index can hold.
constexpr size_t kImportFileLimit = 10 * 1024 * 1024;

}  // namespace

// The steps run in order: parse options, open the vault, check the target group, read and parse
// the export, plan the import, apply it unless --dry-run, then report. The plan is computed for
// dry and real runs alike, so both print the same counts.
int CmdImport(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("import", words, {"--format", "--group", "--unlock-file"},
                      {"--password-stdin", "--dry-run", "--json"}, 2, 2, &args))
        return kExitUsage;
    int group = vault::kPasswordRootId;
    std::string error;
    // Without --group, entries go to the password library's root.
    if (!args.IntValue("--group", group, &group, &error)) return UsageError("import", error);
    vault::ImportFormat format = vault::ImportFormat::kAuto;
    // --format is optional; when it is absent, ImportFormat::kAuto is used.
    if (auto name = args.Value("--format"); name && !vault::ParseImportFormat(*name, &format))
        return UsageError("import", Fmt(_("unknown format {}: one of keepassxc, bitwarden-csv, "
                                          "bitwarden-json, chrome, firefox, csv, auto"),
                                        {*name}));
    const std::string& source_path = args.positional()[1];
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    // Only groups of the password library can receive imported entries.
    if (!IsPasswordGroup(v, group)) {
        Complain(Fmt(_("group {} is not a group of the password library"), {std::to_string(group)}));
        return kExitRefused;
    }
    std::string bytes;
    // The limit asked for is one byte over the cap. A file of exactly 10 MiB (10485760 bytes)
    // passes, while one read at 10485761 bytes is refused by the next check.
    platform::Status s = platform::ReadWholeFile(platform::FileSystem::Default(), source_path,
                                                 &bytes, kImportFileLimit + 1);
    if (s.ok() && bytes.size() > kImportFileLimit)
        s = platform::Status::InvalidArgument(source_path + " is larger than 10 MiB");
    vault::ImportSource source;
    if (s.ok()) s = vault::ReadImportSource(bytes, format, &source);
    // The raw export is overwritten with zeros once it is parsed, whether parsing succeeded or
    // not, because it holds passwords in plain text.
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (!s.ok()) {
        Complain(source_path + ": " + Reason(s));
        return kExitRefused;
    }
    vault::ImportPlan plan;
    if (!(s = vault::PlanImport(&v, source, group, &plan)).ok()) {
        Complain(Reason(s));
        return kExitRefused;
    }
    const bool dry = args.Has("--dry-run");
    vault::ImportResult result;
    platform::Status saved;
    // ApplyImport runs only for a real run with at least one entry planned. Otherwise `result`
    // keeps its defaults and `saved` is never assigned.
    if (!dry && !plan.entries.empty()) saved = vault::ApplyImport(&v, plan, &result);

    if (args.Has("--json")) {
        Json::Value out(Json::objectValue);
        out["format"] = vault::ImportFormatName(source.format);
        out["entries_to_add"] = static_cast<Json::UInt64>(plan.entries.size());
        out["groups_to_add"] = static_cast<Json::UInt64>(plan.newGroups.size());
        out["skipped_equal"] = plan.skippedEqual;
        Json::Value problems(Json::arrayValue);
        for (const vault::ImportProblem& p : plan.problems) {
            Json::Value row(Json::objectValue);
            row["line"] = p.line;
            row["reason"] = p.reason;
            problems.append(row);
        }
        out["not_imported"] = problems;
        // This reports the save outcome for any non-dry run, including one whose plan added
        // nothing.
        out["saved"] = !dry && saved.ok();
        out["entries_added"] = result.entriesAdded;
        out["groups_added"] = result.groupsAdded;
        PrintJson(out);
    } else {
        std::cout << Fmt(_("{}: {} export"), {source_path, vault::ImportFormatName(source.format)})
                  << "\n"
                  << Fmt(_("{} entries and {} groups to add, {} entries already present "
                           "(skipped), {} rows not imported"),
                         {std::to_string(plan.entries.size()), std::to_string(plan.newGroups.size()),
                          std::to_string(plan.skippedEqual), std::to_string(plan.problems.size())})
                  << "\n";
        // Each row reason is wrapped as an InvalidArgument status so that it reaches the user
        // through the same Reason formatting as other errors.
        for (const vault::ImportProblem& p : plan.problems)
            std::cout << Fmt(_("line {}: {}"), {std::to_string(p.line), Reason(platform::Status::InvalidArgument(p.reason))}) << "\n";
        if (dry) std::cout << _("nothing saved (--dry-run)") << "\n";
    }
    // A failed apply is reported after the summary has been printed, and its exit code comes from
    // ExitFor.
    if (!saved.ok()) {
        Complain(Fmt(_("nothing was imported: {}"), {Reason(saved)}));
        return ExitFor(saved);
    }
    if (!dry && !args.Has("--json"))
        std::cout << Fmt(_("imported {} entries and {} groups"),
                         {std::to_string(result.entriesAdded), std::to_string(result.groupsAdded)})
                  << "\n";
    // The plain-text warning appears only when entries were actually added, in JSON mode too,
    // since Complain writes apart from stdout.
    if (!dry && result.entriesAdded > 0)
        Complain(Fmt(_("{} holds your passwords in plain text: delete it once you no longer need "
                       "it"),
                     {source_path}));
    return kExitOk;
}

// Requires --to, defaults --group to the password root, and writes the group's entries as CSV in
// one atomic, private file.
int CmdExportEntries(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("export-entries", words, {"--group", "--to", "--unlock-file"},
                      {"--password-stdin"}, 1, 1, &args))
        return kExitUsage;
    int group = vault::kPasswordRootId;
    std::string error;
    if (!args.IntValue("--group", group, &group, &error)) return UsageError("export-entries", error);
    auto to = args.Value("--to");
    if (!to || to->empty()) return UsageError("export-entries", _("--to FILE is required"));
    vault::Vault v;
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    if (!IsPasswordGroup(v, group)) {
        Complain(Fmt(_("group {} is not a group of the password library"), {std::to_string(group)}));
        return kExitRefused;
    }
    // Exporting over the vault that is currently open is refused.
    if (v.IsVaultFile(*to)) {
        Complain(Reason(platform::Status::InvalidArgument(*to + " is the open vault; it is not replaced")));
        return kExitRefused;
    }
    vault::EntriesCsv csv;
    platform::Status s = vault::WriteEntriesCsv(&v, group, &csv);
    if (s.ok())
        s = platform::WriteFileAtomically(platform::FileSystem::Default(), *to, csv.text,
                                          /*private_file=*/true);
    if (!s.ok()) {
        Complain(Reason(s));
        return kExitRefused;
    }
    std::cout << Fmt(_("{} entries written to {}"), {std::to_string(csv.entries), *to}) << "\n";
    // Unreadable entries do not stop the export. They are left out of the file, listed here, and
    // turn the exit code into kExitRefused.
    for (const std::string& why : csv.unreadable)
        Complain(Fmt(_("left out, as it cannot be read: {}"), {why}));
    // The warning is given after every successful write, even when no entries were written.
    Complain(Fmt(_("{} holds your passwords in plain text: delete it once you no longer need it"),
                 {*to}));
    return csv.unreadable.empty() ? kExitOk : kExitRefused;
}

}  // namespace cli
