// create, check, info: whole-vault commands.
#include <iostream>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/json_out.h"
#include "cli/session.h"
#include "vault/format_size.h"
#include "vault/keys.h"
#include "vault/recovery.h"

namespace cli {

// Every check runs before the password prompt, so no password is asked for a create that is bound
// to fail.
int CmdCreate(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("create", words, {"--new-unlock-file"}, {"--password-stdin"}, 1, 1, &args))
        return kExitUsage;
    const std::string& path = args.positional()[0];
    platform::FileSystem* fs = platform::FileSystem::Default();
    // Creating never replaces a file: a mistyped path must not wipe a vault.
    if (platform::Status busy = vault::RekeyInProgress(fs, path); !busy.ok()) {
        Complain(NotUsable(path, busy));
        return kExitRefused;
    }
    if (fs->Exists(path)) {
        Complain(Fmt(_("{} already exists; choose a new file name"), {path}));
        return kExitRefused;
    }
    const std::string folder = platform::DirName(path);
    platform::FileInfo info;
    // The folder must both exist as a directory and be writable.
    if (!fs->Stat(folder, &info).ok() || !info.is_directory) {
        Complain(Fmt(_("the folder {} does not exist"), {folder}));
        return kExitRefused;
    }
    if (!fs->IsWritableDirectory(folder)) {
        Complain(Fmt(_("cannot create a file in {}: permission denied"), {folder}));
        return kExitRefused;
    }
    std::string unlock_file = args.Value("--new-unlock-file").value_or("");
    if (!unlock_file.empty() && !fs->Exists(unlock_file)) {
        Complain(Fmt(_("the unlock file {} does not exist"), {unlock_file}));
        return kExitRefused;
    }
    SecretSource secrets(args.Has("--password-stdin"));
    std::string password;
    if (!ReadNewVaultPassword(secrets, _("New vault password: "), &password)) return kExitRefused;
    vault::Vault v;
    // Create, AddDefaults and Load run in order. If either of the last two fails, the file already
    // exists, and the message says so.
    if (!v.Create(path, password, unlock_file)) {
        Complain(Fmt(_("cannot create {}: {}"), {path, Reason(v.last_error())}));
        return kExitRefused;
    }
    if (!v.AddDefaults() || !v.Load()) {
        Complain(Fmt(_("{} was created, but its default groups could not be written: {}"),
                     {path, Reason(v.last_error())}));
        return kExitRefused;
    }
    std::cout << (v.HasUnlockFile() ? Fmt(_("Created {} with an unlock file"), {path})
                                    : Fmt(_("Created {}"), {path}))
              << "\n";
    return kExitOk;
}

// Takes no password. The exit code separates a vault (kExitOk), a vault with a damaged file
// library (kExitDamaged), and anything else (from ExitFor).
int CmdCheck(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("check", words, {}, {"--json"}, 1, 1, &args)) return kExitUsage;
    const std::string& path = args.positional()[0];
    platform::Status why;
    std::string text;
    int rc = kExitOk;
    // Under the shared lock: no program of ours writes the vault meanwhile.
    if (vault::Vault::ProbeFile(path, &why, platform::FileSystem::Default(), /*shared_lock=*/true)) {
        if (!why.ok()) {  // a vault whose file library is damaged
            text = Reason(why);
            rc = kExitDamaged;
        } else {
            text = Fmt(_("{}: a vault"), {path});
        }
    } else {
        // Corruption reasons are shown as they are; other failures are wrapped by NotUsable with
        // the path.
        text = why.IsCorruption() ? Reason(why) : NotUsable(path, why);
        rc = ExitFor(why);
    }
    if (args.Has("--json")) {
        Json::Value out;
        out["path"] = path;
        out["vault"] = rc == kExitOk;
        if (rc != kExitOk) {
            out["reason"] = text;
            // In JSON mode a failure also goes to stderr, while stdout gets the object with
            // "vault": false and the reason.
            Complain(text);  // and in the error object on stderr
        }
        PrintJson(out);
    } else {
        std::cout << text << "\n";
    }
    return rc;
}

int CmdInfo(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("info", words, {}, {"--json"}, 1, 1, &args)) return kExitUsage;
    const std::string& path = args.positional()[0];
    vault::Vault v;
    // AttachVault reads the header without a password, so every figure below comes from the
    // header, the file section and the file's size.
    if (int rc = AttachVault(v, path); rc != kExitOk) return rc;
    const vault::VaultHeader& h = v.header();
    const vault::FileSectionHeader& s = v.section();
    platform::FileInfo file;
    platform::FileSystem::Default()->Stat(path, &file);
    // The index size is 80 bytes plus the group and entry records. For example, groupBytes 400 and
    // entryBytes 2000 give 2480.
    const int64_t index_bytes = int64_t{80} + h.groupBytes + h.entryBytes;
    // The records tell what a compaction would give back (no password needed).
    const bool loaded = v.Load();
    const int64_t reclaimable = v.Reclaimable();

    if (args.Has("--json")) {
        Json::Value out;
        out["path"] = path;
        out["formatVersion"] = h.formatVersion;
        out["fileBytes"] = Json::Int64(file.size);
        out["indexBytes"] = Json::Int64(index_bytes);
        out["groups"] = h.groupCount;
        out["entries"] = h.entryCount;
        out["fileRecords"] = s.recordCount;
        out["fileRecordBytes"] = s.recordBytes;
        out["contentBytes"] = Json::Int64(s.contentEndOffset);
        out["unlockFile"] = v.HasUnlockFile();
        // reclaimableBytes appears only after a successful Load, and fileLibraryDamage only when
        // damage was recorded.
        if (loaded) out["reclaimableBytes"] = Json::Int64(reclaimable);
        if (!v.library_damage().ok()) out["fileLibraryDamage"] = Reason(v.library_damage());
        PrintJson(out);
        return kExitOk;
    }
    auto line = [](const char* label, const std::string& value) {
        std::cout << Fmt(label, {value}) << "\n";
    };
    line(_("Vault:          {}"), path);
    line(_("Format version: {}"), std::to_string(h.formatVersion));
    line(_("File size:      {}"),
         vault::FormatSize(file.size) + " (" + Fmt(_("{} bytes"), {std::to_string(file.size)}) + ")");
    line(_("Main index:     {}"), Fmt(_("{} bytes"), {std::to_string(index_bytes)}));
    line(_("Groups:         {}"), std::to_string(h.groupCount));
    line(_("Entries:        {}"), std::to_string(h.entryCount));
    line(_("File records:   {}"),
         Fmt(_("{} ({} bytes, free space included)"),
             {std::to_string(s.recordCount), std::to_string(s.recordBytes)}));
    line(_("Content area:   {}"), vault::FormatSize(s.contentEndOffset));
    // When the records loaded, a positive amount is shown with a compaction hint, and any other
    // amount is shown as zero. When they did not load, the line is left out.
    if (loaded && reclaimable > 0)
        line(_("Reclaimable:    {}"), vault::FormatSize(reclaimable) + " (" +
                                          Fmt(_("{} bytes; corvex-cli compact gives it back"),
                                              {std::to_string(reclaimable)}) +
                                          ")");
    else if (loaded)
        line(_("Reclaimable:    {}"), vault::FormatSize(0));
    line(_("Unlock file:    {}"), v.HasUnlockFile() ? _("yes") : _("no"));
    return kExitOk;
}

}  // namespace cli
