/*
 * Removes long options from a command line, word by word. A word is a run of non-blank characters,
 * and blanks inside double quotes belong to the word.
 */
#include "compressor/long_options.h"

#include <cctype>

namespace zanthc {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool SameWord(std::string_view word, std::string_view name) {
  // The word must be exactly "--" plus the name, so "--rdox" does not match "rdo".
  if (word.size() != name.size() + 2 || word.substr(0, 2) != "--") return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(word[i + 2])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

}  // namespace

bool TakeLongOption(std::string& line, std::string_view name) {
  bool found = false;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t begin = i;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      if (line[i] == '"') quoted = !quoted;
      ++i;
    }
    if (i > begin && SameWord(std::string_view(line).substr(begin, i - begin), name)) {
      size_t end = i;
      while (end < line.size() && IsBlank(line[end])) ++end;
      line.erase(begin, end - begin);
      // Scanning resumes where the removed word began, which now holds the next word.
      i = begin;
      found = true;
    }
  }
  return found;
}

}  // namespace zanthc
