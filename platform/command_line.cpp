/*
 * Decides whether a command-line word is a switch from its first characters and whether it names
 * something on disk, and rebuilds one quoted command line from argv.
 */
#include "platform/command_line.h"

#include <sys/stat.h>

namespace platform {
bool NamesExistingEntry(std::string_view word) {
  std::string path(word);
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool IsSwitchWord(std::string_view word) {
  // A lone "/" is a switch even though the root folder exists; any other single character, "-"
  // included, is not.
  if (word.size() < 2) return word == "/";
  if (word[0] == '/') {
    if (word.find('/', 1) != std::string_view::npos) return false;
    return !NamesExistingEntry(word);
  }
  if (word[0] == '-') {
    char c = word[1];
    if (!(IsAsciiLetter(c) || c == '?' || c == '#' || c == '-')) return false;
    return !NamesExistingEntry(word);
  }
  return false;
}

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    if (i > 1) line += ' ';
    bool needsQuotes = arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
    if (needsQuotes) line += '"';
    line += arg;
    if (needsQuotes) line += '"';
  }
  return line;
}

}  // namespace platform
