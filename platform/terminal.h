#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Whether standard input / output / error is a terminal.
bool StdinIsTerminal();
bool StdoutIsTerminal();
bool StderrIsTerminal();

// Reads one line from the terminal with echo off, after writing `prompt` to
// the terminal (stderr). The line is returned without its newline. Echo is
// restored before returning, also when reading fails. False at end of input.
bool ReadSecretFromTerminal(const std::string& prompt, std::string* line);

// Reads the next line of standard input without its newline (and a trailing
// carriage return). False at end of input with nothing read.
bool ReadStdinLine(std::string* line);

// Columns of the terminal on stderr; 80 when unknown.
int TerminalColumns();

}  // namespace platform
