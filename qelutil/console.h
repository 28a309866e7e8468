#pragma once
// Where the library's texts go and where its questions are answered: standard
// output for reports, standard error for errors and the status line, standard
// input for answers. Tests replace it to capture the texts, to say whether
// there is a terminal, and to drive the clock.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

namespace qel {

struct Console {
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  std::istream* in = nullptr;
  bool inputIsTerminal = false;  // questions may be asked
  bool errorIsTerminal = false;  // the status line is redrawn in place
  int columns = 0;               // width of the terminal; 0 when unknown
  std::function<uint64_t()> clockMs;  // the status line's clock
};

// The process's own streams, and what platform/terminal.h tells of them.
Console SystemConsole();

// The console in use (the system console until SetConsole).
const Console& CurrentConsole();
void SetConsole(Console console);
void ResetConsole();

// Milliseconds of a monotonic clock.
uint64_t QelTimerRead();

// Asks a yes/no question on the console. Without a terminal to answer it,
// returns `fallback` without asking. `fallback` is also the answer to an empty
// reply or the end of input.
bool AskYesNo(std::string_view question, bool fallback);

}  // namespace qel
