/*
 * Answers the vault's prompts on the terminal: known starter texts are replaced by terminal
 * wording in the run's language, and others pass unchanged. Yes/No answers come from the
 * constructor; OK/Cancel answers come from the user when stdin is a terminal.
 */
#include "cli/terminal_prompt.h"

#include <iostream>

#include "cli/i18n.h"
#include "platform/terminal.h"

namespace cli {
namespace {

// The starters' texts in the run's language, without window wording.
std::string ForTerminal(const std::string& text) {
    if (text == vault::kAskLongRekey)
        return _("Changing the password of a vault this large takes a long time. Go on?");
    if (text == vault::kRekeyNoRoom)
        return _("not enough disk space: a password change needs as much free space as the vault "
                 "takes, for the re-encrypted copy");
    if (text == vault::kCompactNoRoom)
        return _("not enough disk space: compacting needs as much free space as the compacted "
                 "vault takes, for the new copy");
    if (text == vault::kRekeyUnchangedDone) return _("The password was changed.");
    if (text == vault::kAskDeleteSources) return _("Delete the source files as well?");
    return text;
}

}  // namespace

// The text is ignored, because the answer was fixed on the command line.
bool TerminalPrompt::AskYesNo(const std::string&) { return yes_no_answer_; }

bool TerminalPrompt::AskOkCancel(const std::string& text) {
    // No one can answer here, so yes is taken and stderr records that.
    if (!platform::StdinIsTerminal()) {
        std::cerr << ForTerminal(text) << " " << _("(yes: standard input is not a terminal)") << "\n";
        return true;
    }
    std::cerr << ForTerminal(text) << " " << _("[y/N]") << " " << std::flush;
    std::string line;
    if (!platform::ReadStdinLine(&line)) return false;
    // Only y, Y or yes accepts; an empty line or end of input counts as no, the [y/N] default.
    return line == "y" || line == "Y" || line == "yes";
}

void TerminalPrompt::Inform(const std::string& text) { std::cerr << ForTerminal(text) << "\n"; }

}  // namespace cli
