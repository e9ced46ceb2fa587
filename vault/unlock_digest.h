#pragma once

// The digest that turns any file of the user's into a key for the unlock blob.

#include <string>

#include "platform/file_system.h"
#include "platform/status.h"
#include "vault/cipher.h"

namespace vault {

// The file is read in chunks of 16,384 bytes and each chunk is hashed with
// MD5. A file of one chunk gives that chunk's digest; a longer file gives the
// MD5 of all chunk digests in file order. An empty file has no digest and is
// refused (InvalidArgument), as is a file that cannot be opened or read.
platform::Status UnlockFileDigest(platform::FileSystem* fs, const std::string& path, Key* digest);

}  // namespace vault
