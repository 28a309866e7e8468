/*
 * Splits a line in one pass, with the index i carrying over from the program name to the
 * arguments. Each argument counts a run of backslashes before looking at what follows, since their
 * meaning depends on whether a double quote comes next.
 */
#include "player/command_words.h"

namespace zanth {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i >= line.size()) return words;

  // The program name.
  std::string program;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsSpace(c)) break;
    program += c;
  }
  words.push_back(std::move(program));

  for (;;) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size()) break;
    std::string word;
    quoted = false;
    while (i < line.size()) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        word.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          word += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          word += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      word.append(slashes, '\\');
      if (i >= line.size() || (!quoted && IsSpace(line[i]))) break;
      word += line[i++];
    }
    // An argument of only "" is kept as an empty word.
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace zanth
