#pragma once

#include <json/json.h>

namespace cli {

// Writes `value` to stdout as indented UTF-8 JSON (non-ASCII characters as
// they are, not escaped) followed by a newline.
void PrintJson(const Json::Value& value);

}  // namespace cli
