#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/report_store.h"

namespace service {

// `bytes` as a JSON string literal that loses nothing: valid UTF-8 is kept
// as it is, quotes, backslashes and control characters are escaped, and
// every byte that is not part of valid UTF-8 becomes the escape of U+DC00 +
// the byte ("\udc80" to "\udcff"), the surrogate escape some languages use
// for undecodable bytes; valid UTF-8 never holds such a code point, so the
// bytes come back exactly.
std::string JsonString(std::string_view bytes);

// The reports as a JSON array, one object a line, with the members id, uuid,
// softid, version, type, detail, time and peer.
std::string ReportsJson(const std::vector<Report>& reports);

}  // namespace service
