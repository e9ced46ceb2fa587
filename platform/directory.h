#pragma once

#include <string>

#include "platform/status.h"

namespace platform {

// Removes an empty directory (rmdir(2)).
Status RemoveEmptyDirectory(const std::string& path);

}  // namespace platform
