#pragma once

#include <string>

#include "cli/args.h"
#include "cli/secrets.h"
#include "vault/vault.h"

namespace cli {

// Options every command that opens a vault accepts.
inline const std::set<std::string> kOpenValueOptions = {"--unlock-file"};
inline const std::set<std::string> kOpenFlagOptions = {"--password-stdin"};

// Why `path` cannot serve as a vault, given the failure `why` of opening
// it: missing, in use, a folder, not a regular file, or the reason itself.
std::string NotUsable(const std::string& path, const platform::Status& why);

// Reads a new vault password (asked twice on a terminal) and checks that a
// vault can hold it (6 to 30 stored bytes). Prints the refusal; false then.
bool ReadNewVaultPassword(SecretSource& secrets, const std::string& prompt, std::string* password);

// Attaches the vault at `path` and prints why when it is not one. Returns an
// exit status: kExitOk when attached (state Locked).
int AttachVault(vault::Vault& v, const std::string& path);

// Attaches, unlocks (password from `secrets`, or --unlock-file) and loads the
// vault at `path`. Returns an exit status; on kExitOk the vault is Open.
int OpenVault(vault::Vault& v, const std::string& path, const Args& args, SecretSource& secrets);

// The end of a command that changed the vault: `ok` is the change's result.
// A failure is printed (its status by ExitFor: 5 for a damaged file
// library, else mostly kExitRefused). When the vault file was replaced on
// disk between the command's read and its write (a sync tool), the change
// went into the new file: that is said on stderr, with whatever could not be
// done as asked. kExitOk then.
int Saved(const vault::Vault& v, bool ok);

}  // namespace cli
