#pragma once

// Why a write failed, told in the window's language: the cause behind the
// system's error (no permission, disk full, read-only disk, folder gone)
// with the folder and file the user chose. The system's own message names
// temporary files and is English, so it is never shown.

#include <string>

#include "platform/status.h"

namespace ui {

// The cause of `failure`, a write of the user's file `file` (a path or a
// name, as the user knows it) into `folder`; for an export also damaged
// data read from the vault. An empty `folder` is not to be
// shown (a private one): causes that would name it name `file` instead.
std::string WriteFailureCause(const platform::Status& failure, const std::string& folder,
                              const std::string& file);

}  // namespace ui
