#pragma once

// The language of corvex-cli's messages: English texts in the code, other
// languages from gettext catalogues ("corvex-cli.mo"), chosen by the locale
// the way every GNU tool chooses it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).

#include <initializer_list>
#include <string>

#include "platform/status.h"

namespace cli {

// Chooses the language once, at start. Works on a system where the asked
// locale was never generated (a fresh install has only C and C.UTF-8): the
// messages still follow LANG then.
void InitMessages();

// The text in the run's language; `english` itself when no catalogue has it.
const char* Tr(const char* english);

// `pattern` with each "{}" replaced by the next of `args`, in order; the
// pattern is translated first, so a catalogue may place them anywhere.
std::string Fmt(const char* pattern, std::initializer_list<std::string> args);

// The reason a Status gives, in the run's language as far as a catalogue
// knows its parts (paths and system texts stay as they are).
std::string Reason(const platform::Status& status);

}  // namespace cli

#define _(english) ::cli::Tr(english)
// Marks a text for the catalogue without translating it here.
#define N_(english) english
