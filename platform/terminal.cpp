/*
 * Wraps the standard descriptors with POSIX calls for tty checks, unbuffered line reads from
 * descriptor 0, a no-echo prompt built on ReadStdinLine, and the width of stderr's terminal.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace platform {

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool ReadStdinLine(std::string* line) {
    line->clear();
    // One byte at a time, so nothing past the line is taken from the stream
    // (the next reader, or the next call, gets it).
    char c;
    bool any = false;
    while (true) {
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        // End of input or a read error ends the line, and any still reports an unterminated last
        // line as read.
        if (n <= 0) break;
        any = true;
        if (c == '\n') break;
        line->push_back(c);
    }
    // At most one '\r' is removed.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

bool ReadSecretFromTerminal(const std::string& prompt, std::string* line) {
    std::cerr << prompt << std::flush;
    struct termios old_mode {};
    // When stdin is not a terminal this fails and the line is read with no mode change.
    bool have_mode = ::tcgetattr(STDIN_FILENO, &old_mode) == 0;
    if (have_mode) {
        struct termios quiet = old_mode;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the newline, so the cursor moves on past the hidden text.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    bool ok = ReadStdinLine(line);
    if (have_mode) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old_mode);
    return ok;
}

int TerminalColumns() {
    struct winsize ws {};
    // A failed ioctl or a width of 0 falls back to 80.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

}  // namespace platform
