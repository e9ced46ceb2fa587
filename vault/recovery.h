#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/status.h"

namespace vault {

// The names a password change uses beside the vault: the new vault while it
// is written, and the old one while the two are swapped.
std::string RekeyTempPath(const std::string& vaultPath);      // "%s_newtmp"
std::string RekeySetAsidePath(const std::string& vaultPath);  // "%s_willdel"

// Repairs what an interrupted password change left beside `vaultPath`, before
// the vault is attached:
//  - the vault file is missing but "%s_willdel" exists: the change stopped
//    between its two renames; the set-aside file is the complete old vault
//    and is renamed back;
//  - "%s_newtmp" exists beside the vault: a half-written new vault; deleted.
// Nothing is touched while another program holds the vault (or the set-aside
// file) locked: it may be changing the password right now. Ok when there was
// nothing to do.
platform::Status RecoverInterruptedRekey(platform::FileSystem* fs, const std::string& vaultPath);

// Busy when another program is changing the password of `vaultPath` right
// now: its "%s_newtmp" or "%s_willdel" exists and is held locked. Creating
// or opening the vault then would be undone by the change's rename.
platform::Status RekeyInProgress(platform::FileSystem* fs, const std::string& vaultPath);

// Deletes "%s_willdel" beside an opened vault unless another program holds
// it: the old vault a password change set aside and was stopped before
// deleting. Ok when there was nothing to do.
platform::Status RemoveSetAside(platform::FileSystem* fs, const std::string& vaultPath);

}  // namespace vault
