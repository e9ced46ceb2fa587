#pragma once

#include <string>

#include "platform/status.h"

namespace vault {

// `status` with `prefix` put before its message, same code ("a.kdx: " +
// "not a vault: wrong magic"). An ok status stays ok.
platform::Status WithPrefix(const std::string& prefix, const platform::Status& status);

}  // namespace vault
