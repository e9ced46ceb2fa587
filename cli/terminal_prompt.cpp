#include "cli/terminal_prompt.h"

#include <iostream>

#include "platform/terminal.h"

namespace cli {
namespace {

// The message as it is shown on one terminal: the system's "\r\n" line
// breaks become plain newlines.
std::string ForTerminal(std::string text) {
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
    return text;
}

}  // namespace

bool TerminalPrompt::AskYesNo(const std::string&) { return yes_no_answer_; }

bool TerminalPrompt::AskOkCancel(const std::string& text) {
    if (!platform::StdinIsTerminal()) {
        std::cerr << ForTerminal(text) << " (OK: standard input is not a terminal)\n";
        return true;
    }
    std::cerr << ForTerminal(text) << " [y/N] " << std::flush;
    std::string line;
    if (!platform::ReadStdinLine(&line)) return false;
    return line == "y" || line == "Y" || line == "yes";
}

void TerminalPrompt::Inform(const std::string& text) { std::cerr << ForTerminal(text) << "\n"; }

}  // namespace cli
