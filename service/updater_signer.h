#pragma once

#include <string>

#include "platform/status.h"

namespace service {

// The maker's side of updater authenticity: appends to a program the Ed25519
// signature over its bytes and the format trailer, as Corvex checks them
// before it installs a downloaded updater.

// Signs `program` in memory with the Ed25519 private key `private_key_pem`
// (PEM "PRIVATE KEY", as `openssl genpkey -algorithm ed25519` writes it).
// Refuses a program that already ends with a signature trailer.
platform::Status SignUpdater(const std::string& private_key_pem, std::string* program);

// Signs the file at `file_path` in place (its permissions are kept) with the
// key in the file `key_path`.
platform::Status SignUpdaterFile(const std::string& key_path, const std::string& file_path);

}  // namespace service
