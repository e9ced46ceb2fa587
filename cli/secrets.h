#pragma once

#include <string>

namespace cli {

// Where secrets come from. With `from_stdin` (--password-stdin), every secret
// is the next line of standard input, in the order the command asks for
// them; otherwise the terminal is asked without echo, and when standard
// input is not a terminal its next line is taken. Secrets never come from
// arguments, so they stay out of the process list and the shell history.
class SecretSource {
  public:
    explicit SecretSource(bool from_stdin) : from_stdin_(from_stdin) {}

    // False (with *error) when no line could be read.
    bool Read(const std::string& prompt, std::string* secret, std::string* error);
    // A new secret: asked twice on a terminal, and both must match.
    bool ReadNew(const std::string& prompt, std::string* secret, std::string* error);

  private:
    bool from_stdin_;
};

}  // namespace cli
