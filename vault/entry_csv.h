#pragma once

// The password library as CSV, for leaving the vault with every field:
// RFC 4180 (vault/csv.h), UTF-8, one record per entry under the header
// "title,username,password,url,notes,group". The group column is the path
// of names from the exported group down, joined by '/', a '/' or '\' within
// a name written "\/" or "\\". The importer reads the file back as a plain
// CSV, giving the same entries.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace vault {

class Vault;

struct EntriesCsv {
    std::string text;  // holds passwords in the clear: wipe after use
    int entries = 0;
    // Entries left out because a field cannot be read: "entry N: why",
    // N their place in the vault's entry list.
    std::vector<std::string> unreadable;
    ~EntriesCsv();
};

// The entries of the password-library group `group` and of every group
// under it (kPasswordRootId: all), in the vault's order. InvalidArgument
// when `group` is not a group of the password library.
platform::Status WriteEntriesCsv(Vault* vault, int32_t group, EntriesCsv* out);

}  // namespace vault
