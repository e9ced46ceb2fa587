#pragma once

#include <string>

#include "vault/prompt.h"

namespace cli {

// The starters' questions and messages on the terminal. Yes/No questions get
// the answer fixed on the command line (the add job's "delete the sources"
// comes from --delete-sources). OK/Cancel questions are asked on the terminal
// when standard input is one; a script (no terminal) proceeds, and the
// question and the answer taken are written to stderr. Messages go to stderr.
class TerminalPrompt : public vault::Prompt {
  public:
    explicit TerminalPrompt(bool yes_no_answer = false) : yes_no_answer_(yes_no_answer) {}

    bool AskYesNo(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    void Inform(const std::string& text) override;

  private:
    bool yes_no_answer_;
};

}  // namespace cli
