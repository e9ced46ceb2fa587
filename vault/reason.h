#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace vault {

// `status` with `prefix` put before its message, same code ("a.kdx: " +
// "not a vault: wrong magic"). An ok status stays ok.
platform::Status WithPrefix(const std::string& prefix, const platform::Status& status);

// `text` read with `pattern` ("{}" for any non-empty run of text): the
// values in *values. Literal parts must appear in order; the last one ends
// the text.
bool MatchTemplate(const std::string& pattern, const std::string& text,
                   std::vector<std::string>* values);
// `text` with its "{}" filled, in order, by word(value) of `values`.
std::string FillTemplate(const std::string& text, const std::vector<std::string>& values,
                         const std::function<std::string(const std::string&)>& word);

// A message of the vault (a replaced or damaged vault file, an interrupted
// save or password change, what a reload could not replay) in the windows'
// Chinese (kStateTexts in vault/prompt.h): line by line, each line whole
// or, failing that, part by part between ": ", with the values of a row
// worded in turn. What no row knows stays as it is. Windows speaking
// English get the message as it is, with "\r\n" line breaks.
std::string WindowText(const std::string& message);
inline std::string WindowText(const platform::Status& status) {
    return WindowText(status.message());
}

}  // namespace vault
