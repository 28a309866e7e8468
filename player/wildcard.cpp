/*
 * Matches file names against "*" and "?" patterns, with letters compared without regard to case,
 * and builds the target names of wildcard copies and renames. Glob does the matching.
 * WildcardMatch adds the "*" and "*.*" shortcuts and the dotless-name case around it.
 * WildcardTarget splits both names with SplitPath and builds the name and the extension separately
 * with BuildPiece.
 */
#include "player/wildcard.h"

#include <vector>

#include "player/file_paths.h"
#include "player/text.h"

namespace zanth {
namespace {

bool SameLetter(char a, char b) { return UpperChar(a) == UpperChar(b); }

// Glob matching with "*" and "?"; the greedy form with one back-track point
// runs in O(pattern x name) at worst and needs no recursion.
bool Glob(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  // starP is the last "*" seen in the pattern and starN the name position it was last tried from;
  // on a mismatch the star swallows one more name character and matching resumes just after it.
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && SameLetter(pattern[p], name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // Example: pattern "a*c", name "abbc": the "c" fails against both "b"s, each time moving
      // starN on by one, then matches the last "c", and the pattern is used up.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string BuildPiece(std::string_view pattern, std::string_view source) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*') {
      // The "*" takes the source from the same position and ends the piece: pattern "x?*" against
      // "abcd" gives "x", "b", then "cd", so "xbcd".
      if (i < source.size()) out += source.substr(i);
      break;
    }
    if (c == '?') {
      if (i < source.size()) out += source[i];
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  if (Glob(pattern, name)) return true;
  // "read*.*" against "readme" falls back to Glob("read*", "readme").
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

std::string WildcardTarget(std::string_view targetPattern, std::string_view sourceName) {
  const PathPieces target = SplitPath(targetPattern);
  const PathPieces source = SplitPath(sourceName);
  std::string out = BuildPiece(target.name, source.name) + BuildPiece(target.extension, source.extension);
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace zanth
