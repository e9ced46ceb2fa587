// files, add, export, mv-file, rename-file, rm-file: the file library.
#include <iostream>
#include <set>
#include <unordered_map>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/job_run.h"
#include "cli/json_out.h"
#include "cli/session.h"
#include "cli/text_out.h"
#include "cli/terminal_prompt.h"
#include "platform/file_system.h"
#include "vault/add_job.h"
#include "vault/export_job.h"
#include "vault/format_size.h"
#include "vault/stored_text.h"

namespace cli {
namespace {

bool IsFileGroup(const vault::Vault& v, int group) {
    return group == vault::kFileRootId ||
           (v.FindGroup(group) && v.RootOf(group) == vault::kFileRootId);
}

// Opens the vault named by the first argument and parses --group (default:
// the file-library root), which must be a group of the file library. Returns
// an exit status; kExitOk when the vault is open and *group is set. A
// command that `writes` is refused on a damaged file library (attaching
// said why); listing and exporting whole files go on.
int OpenInFileGroup(vault::Vault& v, const Args& args, const char* command, int* group,
                    bool writes) {
    std::string error;
    if (!args.IntValue("--group", vault::kFileRootId, group, &error))
        return UsageError(command, error);
    SecretSource secrets(args.Has("--password-stdin"));
    if (int rc = OpenVault(v, args.positional()[0], args, secrets); rc != kExitOk) return rc;
    if (writes && !v.library_damage().ok()) {
        Complain(Fmt(_("{} changes nothing in a damaged file library"), {command}));
        return kExitDamaged;
    }
    if (!IsFileGroup(v, *group)) {
        Complain(Fmt(_("group {} is not a group of the file library"), {std::to_string(*group)}));
        return kExitRefused;
    }
    return kExitOk;
}

// The stored files of `group` by their UTF-8 names, as `files` shows them.
std::vector<std::pair<std::string, const vault::FileEntry*>> StoredFiles(const vault::Vault& v,
                                                                         int group) {
    std::vector<std::pair<std::string, const vault::FileEntry*>> out;
    for (const vault::FileEntry& f : v.files()) {
        if (f.status != vault::kFileStored || f.groupId != group) continue;
        std::string name;
        if (!vault::DecodeText(f.name, &name).ok()) name = _("(unreadable name)");
        out.emplace_back(name, &f);
    }
    return out;
}

// The stored files of one group by their UTF-8 names, for looking up the
// names a command lists: each name is converted once, however many are asked for.
class FilesByName {
  public:
    FilesByName(const vault::Vault& v, int group) : group_(group) {
        // The first of equal names wins, as in the listing.
        for (auto& [name, f] : StoredFiles(v, group)) by_name_.emplace(std::move(name), f);
    }

    // The stored file named `name`, or nullptr (printed).
    const vault::FileEntry* Find(const std::string& name) const {
        auto it = by_name_.find(name);
        if (it != by_name_.end()) return it->second;
        Complain(Fmt(_("no stored file \"{}\" in group {}"), {name, std::to_string(group_)}));
        return nullptr;
    }

  private:
    int group_;
    std::unordered_map<std::string, const vault::FileEntry*> by_name_;
};

}  // namespace

int CmdFiles(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("files", words, {"--group", "--unlock-file"}, {"--password-stdin", "--json"},
                      1, 1, &args))
        return kExitUsage;
    vault::Vault v;
    int group = 0;
    if (int rc = OpenInFileGroup(v, args, "files", &group, /*writes=*/false); rc != kExitOk) return rc;
    Json::Value list(Json::arrayValue);
    for (auto& [name, f] : StoredFiles(v, group)) {
        const bool cut = v.IsCut(*f);
        if (args.Has("--json")) {
            Json::Value j;
            j["name"] = name;
            if (cut) j["cut"] = true;
            j["group"] = f->groupId;
            j["size"] = Json::Int64(f->size);
            j["storedSize"] = Json::Int64(f->storedSize);
            j["modified"] = vault::TimeStampText(f->modified);
            list.append(j);
        } else {
            std::cout << Printable(name) << "\t" << vault::FormatSize(f->size) << "\t"
                      << Printable(vault::TimeStampText(f->modified));
            if (cut) std::cout << "\t" << _("(cut short: cannot be exported)");
            std::cout << "\n";
        }
    }
    if (args.Has("--json")) PrintJson(list);
    return kExitOk;
}

int CmdAdd(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("add", words, {"--group", "--unlock-file"},
                      {"--password-stdin", "--delete-sources"}, 2, SIZE_MAX, &args))
        return kExitUsage;
    std::vector<std::string> paths(args.positional().begin() + 1, args.positional().end());
    // Every source is checked before anything is stored: a list with a
    // mistake in it is refused whole, naming each file that cannot be added.
    // Their sizes give the job its totals without a second look.
    bool sources_ok = true;
    std::vector<int64_t> sizes;
    sizes.reserve(paths.size());
    for (const std::string& p : paths) {
        platform::FileInfo info;
        platform::Status s = platform::FileSystem::Default()->Stat(p, &info);
        sizes.push_back(info.size);
        std::string problem;
        if (s.IsNotFound())
            problem = Fmt(_("{} does not exist"), {p});
        else if (!s.ok())
            problem = Reason(s);
        else if (info.is_directory)
            problem = Fmt(_("{} is a folder; only files can be added"), {p});
        else if (!info.is_regular)
            problem = Fmt(_("{} is not a regular file"), {p});
        if (!problem.empty()) {
            Complain(problem);
            sources_ok = false;
        }
    }
    if (!sources_ok) {
        Complain(_("nothing was added"));
        return kExitRefused;
    }
    vault::Vault v;
    int group = 0;
    if (int rc = OpenInFileGroup(v, args, "add", &group, /*writes=*/true); rc != kExitOk) return rc;

    vault::JobProgress progress;
    vault::JobThread slot;
    ProgressBar bar(progress, _("stored"), DrawProgress());
    TerminalPrompt prompt(args.Has("--delete-sources"));
    bool clean = RunJobToEnd(progress, slot, [&] {
        vault::StartAddFilesJob(v, progress, &bar, prompt, slot, group, paths, std::move(sizes));
    });
    const size_t done = static_cast<size_t>(progress.filesDone.load());
    if (done > 0)
        std::cerr << Fmt(_("{} file(s) stored safely in the vault"), {std::to_string(done)}) << "\n";
    // The job stores in order and stops at the first file it cannot store;
    // every file from there on is named (the failed one with its reason above).
    std::set<std::string> failed;
    for (const vault::JobFailure& f : progress.failures()) failed.insert(f.item);
    for (size_t i = done; i < paths.size(); ++i) {
        if (!failed.count(paths[i])) Complain(Fmt(_("not added: {}"), {paths[i]}));
    }
    return clean && done == paths.size() ? kExitOk : kExitRefused;
}

int CmdExport(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("export", words, {"--group", "--to", "--unlock-file"}, {"--password-stdin"},
                      2, SIZE_MAX, &args))
        return kExitUsage;
    auto folder = args.Value("--to");
    if (!folder) return UsageError("export", _("--to DIR is required"));
    platform::FileInfo info;
    platform::Status folder_state = platform::FileSystem::Default()->Stat(*folder, &info);
    if (folder_state.IsNotFound()) {
        Complain(Fmt(_("the folder {} does not exist"), {*folder}));
        return kExitRefused;
    }
    if (!folder_state.ok()) {
        Complain(Reason(folder_state));
        return kExitRefused;
    }
    if (!info.is_directory) {
        Complain(Fmt(_("{} is not a folder"), {*folder}));
        return kExitRefused;
    }
    vault::Vault v;
    int group = 0;
    if (int rc = OpenInFileGroup(v, args, "export", &group, /*writes=*/false); rc != kExitOk) return rc;
    std::vector<vault::FileEntry> entries;
    FilesByName by_name(v, group);
    int cut = 0;
    for (size_t i = 1; i < args.positional().size(); ++i) {
        const vault::FileEntry* f = by_name.Find(args.positional()[i]);
        if (!f) return kExitRefused;
        if (v.IsCut(*f)) {
            Complain(Fmt(_("\"{}\" is cut short in the damaged vault and cannot be exported"),
                         {args.positional()[i]}));
            ++cut;
        }
        entries.push_back(*f);
    }
    // Nothing is written when a file asked for is lost.
    if (cut > 0) return kExitDamaged;

    vault::JobProgress progress;
    vault::JobThread slot;
    ProgressBar bar(progress, _("exported"), DrawProgress());
    size_t asked = entries.size();
    bool clean = RunJobToEnd(progress, slot, [&] {
        vault::StartExportJob(v, progress, &bar, slot, *folder, std::move(entries), false);
    });
    int done = progress.filesDone.load();
    if (done > 0)
        std::cerr << Fmt(_("{} file(s) exported to {}; keep them safe"),
                         {std::to_string(done), *folder})
                  << "\n";
    return clean && done == static_cast<int>(asked) ? kExitOk : kExitRefused;
}

int CmdRmFile(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("rm-file", words, {"--group", "--unlock-file"}, {"--password-stdin"}, 2,
                      SIZE_MAX, &args))
        return kExitUsage;
    vault::Vault v;
    int group = 0;
    if (int rc = OpenInFileGroup(v, args, "rm-file", &group, /*writes=*/true); rc != kExitOk) return rc;
    // The names found are removed together, with one save of the file list;
    // a name that is not there is reported and does not stop the others.
    int rc = kExitOk;
    std::vector<const vault::FileEntry*> found;
    FilesByName by_name(v, group);
    for (size_t i = 1; i < args.positional().size(); ++i) {
        const vault::FileEntry* f = by_name.Find(args.positional()[i]);
        if (f)
            found.push_back(f);
        else
            rc = kExitRefused;
    }
    if (!found.empty() && Saved(v, v.RemoveFiles(found)) != kExitOk) rc = kExitRefused;
    return rc;
}

int CmdMvFile(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("mv-file", words, {"--group", "--to-group", "--unlock-file"},
                      {"--password-stdin"}, 2, 2, &args))
        return kExitUsage;
    int to = 0;
    std::string error;
    if (!args.Has("--to-group")) return UsageError("mv-file", _("--to-group ID is required"));
    if (!args.IntValue("--to-group", 0, &to, &error)) return UsageError("mv-file", error);
    vault::Vault v;
    int group = 0;
    if (int rc = OpenInFileGroup(v, args, "mv-file", &group, /*writes=*/true); rc != kExitOk) return rc;
    if (!IsFileGroup(v, to)) {
        Complain(Fmt(_("group {} is not a group of the file library"), {std::to_string(to)}));
        return kExitRefused;
    }
    const vault::FileEntry* f = FilesByName(v, group).Find(args.positional()[1]);
    if (!f) return kExitRefused;
    if (!v.MoveFile(f, to)) {
        Complain(Reason(v.last_error()));
        return ExitFor(v.last_error());
    }
    return kExitOk;
}

int CmdRenameFile(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("rename-file", words, {"--group", "--unlock-file"}, {"--password-stdin"}, 3,
                      3, &args))
        return kExitUsage;
    vault::Vault v;
    int group = 0;
    if (int rc = OpenInFileGroup(v, args, "rename-file", &group, /*writes=*/true); rc != kExitOk) return rc;
    const vault::FileEntry* f = FilesByName(v, group).Find(args.positional()[1]);
    if (!f) return kExitRefused;
    if (!v.RenameFile(f, args.positional()[2])) {
        Complain(Reason(v.last_error()));
        return ExitFor(v.last_error());
    }
    return kExitOk;
}

}  // namespace cli
