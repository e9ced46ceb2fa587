#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace service {

// The maker's side of updater authenticity: appends to a program its
// version, the Ed25519 signature over the version and the program's digest,
// and the format trailer, as Corvex checks them before it installs a
// downloaded updater (see online/updater_signature.h).

// Signs `program` in memory as updater version `version` with the Ed25519
// private key `private_key_pem` (PEM "PRIVATE KEY", as `openssl genpkey
// -algorithm ed25519` writes it). Refuses an empty program, one that already
// ends with a signature trailer (either layout), and one whose signed form
// would exceed the download limit Corvex keeps.
platform::Status SignUpdater(const std::string& private_key_pem, uint32_t version,
                             std::string* program);

// Signs the file at `file_path` in place (its permissions are kept) with the
// key in the file `key_path`.
platform::Status SignUpdaterFile(const std::string& key_path, uint32_t version,
                                 const std::string& file_path);

}  // namespace service
