#pragma once
// The sorted table of the 188 script commands.

#include <cstdint>
#include <string_view>

namespace zanth {

using CommandHandler = void (*)();

struct Command {
  const char* name;  // upper-case ASCII
  CommandHandler handler;
};

inline constexpr int kCommandCount = 188;

// Entry i of the table; the table is sorted by the byte values of the names.
const Command& CommandAt(int index);

// The index of the upper-cased `word` (binary search), or -1.
int FindCommand(std::string_view word);

}  // namespace zanth
