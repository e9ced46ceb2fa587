#pragma once

#include <json/json.h>

namespace cli {

// Writes `value` to stdout as indented UTF-8 JSON (non-ASCII characters as
// they are, not escaped) followed by a newline. Bytes of a text that are not
// valid UTF-8 are written as U+FFFD, so the output is always valid JSON.
void PrintJson(Json::Value value);

}  // namespace cli
