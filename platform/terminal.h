#pragma once
// What the process's standard streams are connected to: whether a person
// at a terminal can answer a question or watch a line redrawn in place, and
// how wide that terminal is.

namespace platform {

// isatty(3) of standard input and of standard error.
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

// The width in columns of the terminal on standard error (TIOCGWINSZ); 0
// when standard error is no terminal or its size cannot be told.
int StandardErrorColumns();

}  // namespace platform
