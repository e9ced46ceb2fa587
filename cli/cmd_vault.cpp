// create, check, info: whole-vault commands.
#include <iostream>

#include "cli/commands.h"
#include "cli/json_out.h"
#include "cli/messages.h"
#include "cli/session.h"
#include "platform/text_encoding.h"
#include "vault/format_size.h"
#include "vault/keys.h"

namespace cli {

int CmdCreate(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("create", words, {"--new-unlock-file"}, {"--password-stdin"}, 1, 1, &args))
        return kExitUsage;
    const std::string& path = args.positional()[0];
    platform::FileSystem* fs = platform::FileSystem::Default();
    // Creating never replaces a file: a mistyped path must not wipe a vault.
    if (fs->Exists(path)) {
        Complain(path + " already exists; choose a new file name");
        return kExitRefused;
    }
    std::string unlock_file = args.Value("--new-unlock-file").value_or("");
    if (!unlock_file.empty() && !fs->Exists(unlock_file)) {
        Complain(std::string(msg::kUnlockFileMissing) + " (" + unlock_file + ")");
        return kExitRefused;
    }
    SecretSource secrets(args.Has("--password-stdin"));
    std::string password, error, stored;
    if (!secrets.ReadNew("New vault password: ", &password, &error)) {
        Complain(error);
        return kExitRefused;
    }
    if (!platform::Utf8ToGb18030(password, &stored)) {
        Complain("the password holds characters a vault cannot store");
        return kExitRefused;
    }
    if (stored.size() < vault::kMinPasswordBytes) {
        Complain(msg::kPasswordTooShort);
        return kExitRefused;
    }
    vault::Vault v;
    if (!v.Create(path, password, unlock_file) || !v.AddDefaults() || !v.Load()) {
        Complain(std::string(msg::kCreateFailed) + " (" + v.last_error().ToString() + ")");
        return kExitRefused;
    }
    std::cout << "Created " << path << (v.HasUnlockFile() ? " with an unlock file" : "") << "\n";
    return kExitOk;
}

int CmdCheck(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("check", words, {}, {}, 1, 1, &args)) return kExitUsage;
    const std::string& path = args.positional()[0];
    platform::Status why;
    if (vault::Vault::ProbeFile(path, &why)) {
        std::cout << path << ": a vault\n";
        return kExitOk;
    }
    std::cout << msg::kNotAVault << ": " << why.ToString() << "\n";
    return kExitRefused;
}

int CmdInfo(const std::vector<std::string>& words) {
    Args args;
    if (!ParseCommand("info", words, {}, {"--json"}, 1, 1, &args)) return kExitUsage;
    const std::string& path = args.positional()[0];
    vault::Vault v;
    if (int rc = AttachVault(v, path); rc != kExitOk) return rc;
    const vault::VaultHeader& h = v.header();
    const vault::FileSectionHeader& s = v.section();
    platform::FileInfo file;
    platform::FileSystem::Default()->Stat(path, &file);
    const int64_t index_bytes = int64_t{80} + h.groupBytes + h.entryBytes;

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
        PrintJson(out);
        return kExitOk;
    }
    std::cout << "Vault:          " << path << "\n"
              << "Format version: " << h.formatVersion << "\n"
              << "File size:      " << vault::FormatSize(file.size) << " (" << file.size
              << " bytes)\n"
              << "Main index:     " << index_bytes << " bytes\n"
              << "Groups:         " << h.groupCount << "\n"
              << "Entries:        " << h.entryCount << "\n"
              << "File records:   " << s.recordCount << " (" << s.recordBytes
              << " bytes, free space included)\n"
              << "Content area:   " << vault::FormatSize(s.contentEndOffset) << "\n"
              << "Unlock file:    " << (v.HasUnlockFile() ? "yes" : "no") << "\n";
    return kExitOk;
}

}  // namespace cli
