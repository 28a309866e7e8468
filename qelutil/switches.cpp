#include "qelutil/switches.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/command_line.h"

namespace qel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// One word of the line: [begin, end), quotes kept.
struct Word {
  size_t begin;
  size_t end;
};

// Splits at blanks outside double quotes.
std::vector<Word> SplitWords(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    const size_t begin = i;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      if (line[i] == '"') quoted = !quoted;
      ++i;
    }
    words.push_back({begin, i});
  }
  return words;
}

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Whether the word is the switch `letter` (value or not). Switches with a
// letter or digit follow the general path rule; the others ("/@", "/&") may
// carry a value holding "/" and are only refused when the word is an
// existing entry.
bool IsSwitchFor(std::string_view word, char letter) {
  if (word.size() < 2 || (word[0] != '/' && word[0] != '-') || !SameLetter(word[1], letter)) return false;
  if (!IsAlnum(letter)) {
    // "-" forms of these letters are not switch words in the general rule;
    // accept them here all the same, as the letter is explicit.
    return !platform::NamesExistingEntry(word);
  }
  return platform::IsSwitchWord(word);
}

// Removes word w and the blanks that follow it (or precede it, at the end).
void EraseWord(std::string& line, Word w) {
  size_t end = w.end;
  while (end < line.size() && IsBlank(line[end])) ++end;
  size_t begin = w.begin;
  if (end == line.size())
    while (begin > 0 && IsBlank(line[begin - 1])) --begin;
  line.erase(begin, end - begin);
}

// Removes every word that `match` takes (it sees the word as written and
// unquoted, and says whether it takes it); true when any was taken.
template <typename Match>
bool TakeWords(std::string& line, Match match) {
  bool found = false;
  for (bool removed = true; removed;) {
    removed = false;
    for (const Word& w : SplitWords(line)) {
      std::string_view raw(line.data() + w.begin, w.end - w.begin);
      const std::string word = raw.front() == '"' ? RemoveQuotes(raw) : std::string(raw);
      if (!match(raw, word)) continue;
      found = true;
      EraseWord(line, w);
      removed = true;
      break;
    }
  }
  return found;
}

// Removes every occurrence of the switch; returns the value text of the last
// one (the word after "/x"), or nothing when absent.
bool TakeSwitch(std::string& line, char letter, std::string* value) {
  return TakeWords(line, [&](std::string_view raw, const std::string& word) {
    // A word that held blanks arrives quoted as a whole: "/&my file.bmp".
    // Only text switches hold blanks; a quoted word is a name otherwise.
    if (raw.front() == '"' && IsAlnum(letter)) return false;
    if (!IsSwitchFor(word, letter)) return false;
    if (value) *value = word.substr(2);
    return true;
  });
}

}  // namespace

bool GetSwitch(std::string& line, char letter) { return TakeSwitch(line, letter, nullptr); }

bool GetLongOption(std::string& line, std::string_view name, std::string* value) {
  return TakeWords(line, [&](std::string_view, const std::string& word) {
    if (word.size() < name.size() + 2 || word.compare(0, 2, "--") != 0 || word.compare(2, name.size(), name) != 0)
      return false;
    const size_t rest = 2 + name.size();
    if (rest != word.size() && word[rest] != '=') return false;
    if (value) *value = rest == word.size() ? std::string() : word.substr(rest + 1);
    return true;
  });
}

int32_t GetLongOptionNum(std::string& line, std::string_view name, int32_t fallback, bool* present, bool* valid) {
  std::string text;
  const bool found = GetLongOption(line, name, &text);
  if (present) *present = found;
  if (valid) *valid = true;
  if (!found) return fallback;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) {
    if (valid) *valid = false;
    return fallback;
  }
  return static_cast<int32_t>(v);
}

int32_t GetSwitchNum(std::string& line, char letter, int32_t fallback, bool* present) {
  std::string text;
  const bool found = TakeSwitch(line, letter, &text);
  if (present) *present = found;
  if (!found) return fallback;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return fallback;
  uint32_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    v = v * 10u + static_cast<uint32_t>(text[i] - '0');
  if (negative) v = 0u - v;
  return static_cast<int32_t>(v);
}

double GetSwitchReal(std::string& line, char letter, double fallback, bool* present) {
  std::string text;
  const bool found = TakeSwitch(line, letter, &text);
  if (present) *present = found;
  if (!found || text.empty()) return fallback;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  return end == text.c_str() ? fallback : v;
}

bool GetSwitchStr(std::string& line, char letter, std::string* value) {
  std::string text;
  if (!TakeSwitch(line, letter, &text)) return false;
  if (value) *value = RemoveQuotes(text);
  return true;
}

bool HasLeftoverSwitch(std::string_view line) {
  for (const Word& w : SplitWords(line)) {
    std::string_view word = line.substr(w.begin, w.end - w.begin);
    if (platform::IsSwitchWord(word)) return true;
    // "/@..." and "/&..." are switch words even with a "/" in their text.
    if (word.size() >= 2 && word[0] == '/' && (word[1] == '@' || word[1] == '&') &&
        !platform::NamesExistingEntry(word))
      return true;
  }
  return false;
}

std::string GetAndRemoveFirst(std::string& line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  size_t end = i;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  std::string word = line.substr(i, end - i);
  while (end < line.size() && IsBlank(line[end])) ++end;
  line.erase(0, end);
  return word;
}

std::string GetAndRemoveFirstQuoted(std::string& line) {
  const std::vector<Word> words = SplitWords(line);
  if (words.empty()) {
    line.clear();
    return {};
  }
  std::string word = RemoveQuotes(std::string_view(line).substr(words[0].begin, words[0].end - words[0].begin));
  size_t end = words[0].end;
  while (end < line.size() && IsBlank(line[end])) ++end;
  line.erase(0, end);
  return word;
}

std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string RemoveQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : Trim(text))
    if (c != '"') out += c;
  return out;
}

int findchar(std::string_view text, char c) {
  const size_t at = text.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

FilePieces GetFilePieces(std::string_view path) {
  FilePieces p;
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  p.folder = std::string(path.substr(0, nameStart));
  std::string_view name = path.substr(nameStart);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    p.name = std::string(name);
  } else {
    p.name = std::string(name.substr(0, dot));
    p.extension = std::string(name.substr(dot));
  }
  return p;
}

bool HasExtension(std::string_view path) { return !GetFilePieces(path).extension.empty(); }

bool ExtensionIs(std::string_view path, std::string_view ext) {
  const std::string have = GetFilePieces(path).extension;
  if (have.size() != ext.size()) return false;
  for (size_t i = 0; i < have.size(); ++i)
    if (!SameLetter(have[i], ext[i])) return false;
  return true;
}

std::string AddBackslash(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

namespace {
std::string& ProgramNameStore() {
  static std::string name = "qel";
  return name;
}
}  // namespace

std::string QelCommandLine(int argc, const char* const* argv) {
  if (argc > 0 && argv[0]) {
    std::string_view full(argv[0]);
    const size_t slash = full.rfind('/');
    ProgramNameStore() = std::string(slash == std::string_view::npos ? full : full.substr(slash + 1));
  }
  return platform::JoinCommandLine(argc, argv);
}

const std::string& ProgramName() { return ProgramNameStore(); }

}  // namespace qel
