/*
 * Reads secrets from the terminal without echo or as lines of standard input; ReadNew calls Read
 * and adds a second, matching entry only on a terminal.
 */
#include "cli/secrets.h"

#include "cli/i18n.h"
#include "platform/terminal.h"

namespace cli {

bool SecretSource::Read(const std::string& prompt, std::string* secret, std::string* error) {
    // With from_stdin the line reader is used even on a terminal, and the prompt is not passed to
    // it.
    bool ok = (!from_stdin_ && platform::StdinIsTerminal())
                  ? platform::ReadSecretFromTerminal(prompt, secret)
                  : platform::ReadStdinLine(secret);
    if (!ok) *error = _("no password given (end of input)");
    return ok;
}

bool SecretSource::ReadNew(const std::string& prompt, std::string* secret, std::string* error) {
    if (!Read(prompt, secret, error)) return false;
    if (from_stdin_ || !platform::StdinIsTerminal()) return true;
    std::string again;
    if (!platform::ReadSecretFromTerminal(_("Repeat: "), &again)) {
        *error = _("no password given (end of input)");
        return false;
    }
    if (again != *secret) {
        *error = _("the two passwords differ");
        return false;
    }
    return true;
}

}  // namespace cli
