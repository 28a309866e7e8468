// Feeds arbitrary text to the pure text rules of the file and execute
// commands: command-line words, wildcard matching and wildcard target names.
// The first line is the pattern, the rest the name or command line.

#include <cstdint>
#include <string_view>

#include "player/command_words.h"
#include "player/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t newline = text.find('\n');
  const std::string_view pattern = text.substr(0, newline);
  const std::string_view rest = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  size_t total = 0;
  for (const auto& word : zanth::SplitCommandWords(text)) total += word.size();
  // Words never hold more bytes than the line.
  if (total > size) __builtin_trap();
  (void)zanth::WildcardMatch(pattern, rest);
  (void)zanth::WildcardTarget(pattern, rest);
  return 0;
}
