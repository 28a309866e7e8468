/*
 * Keeps one process-wide Console, built from the system streams on first use, which tests may
 * replace. AskYesNo asks and reads through whichever console is current at the call.
 */
#include "qelutil/console.h"

#include <chrono>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/terminal.h"

namespace qel {
namespace {

std::mutex& ConsoleMutex() {
  static std::mutex m;
  return m;
}

Console& Store() {
  static Console console = SystemConsole();
  return console;
}

}  // namespace

uint64_t QelTimerRead() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Console SystemConsole() {
  Console c;
  c.out = &std::cout;
  c.err = &std::cerr;
  c.in = &std::cin;
  c.inputIsTerminal = platform::StandardInputIsTerminal();
  c.errorIsTerminal = platform::StandardErrorIsTerminal();
  c.columns = platform::StandardErrorColumns();
  c.clockMs = QelTimerRead;
  return c;
}

const Console& CurrentConsole() { return Store(); }

void SetConsole(Console console) {
  std::lock_guard<std::mutex> lock(ConsoleMutex());
  // A console given without a clock gets the monotonic one, so clockMs can be called after any
  // SetConsole.
  if (!console.clockMs) console.clockMs = QelTimerRead;
  Store() = std::move(console);
}

void ResetConsole() { SetConsole(SystemConsole()); }

bool AskYesNo(std::string_view question, bool fallback) {
  const Console& c = CurrentConsole();
  if (!c.inputIsTerminal || !c.in) return fallback;
  *c.err << question << (fallback ? " [Y/n] " : " [y/N] ") << std::flush;
  std::string answer;
  if (!std::getline(*c.in, answer)) {
    *c.err << '\n';
    return fallback;
  }
  // Only the first non-blank character decides: "yes" or "Y" gives true, any other character gives
  // false, and an all-blank reply gives the fallback.
  for (char ch : answer) {
    if (ch == ' ' || ch == '\t' || ch == '\r') continue;
    return ch == 'y' || ch == 'Y';
  }
  return fallback;
}

}  // namespace qel
