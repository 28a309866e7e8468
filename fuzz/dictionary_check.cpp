// Checks fuzz dictionaries against libFuzzer's own grammar, so a dictionary
// the fuzzer would refuse (and with it the whole run) fails in every build,
// not only when someone starts a long fuzzing run.
//
// A line is blank, a comment (first non-blank character '#'), or an entry:
// an optional name, then a quoted value closing the line. Inside the quotes
// only printable characters and blanks, and the escapes \\, \" and \xHH.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The value between the quotes of [first, last], `last` being the closing one.
bool ValueIsValid(const std::string& line, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (!std::isprint(c) && !std::isspace(c)) return false;
    if (c != '\\') continue;
    if (i + 1 < last && (line[i + 1] == '\\' || line[i + 1] == '"')) {
      i += 1;
    } else if (i + 3 < last && line[i + 1] == 'x' && IsHex(line[i + 2]) && IsHex(line[i + 3])) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

bool EntryIsValid(const std::string& line) {
  std::size_t left = 0;
  std::size_t right = line.size() - 1;
  while (left < right && std::isspace(static_cast<unsigned char>(line[left]))) ++left;
  while (right > left && std::isspace(static_cast<unsigned char>(line[right]))) --right;
  if (right - left < 2 || line[right] != '"') return false;
  std::size_t open = left;
  while (open < right && line[open] != '"') ++open;
  if (open >= right) return false;
  return ValueIsValid(line, open + 1, right);
}

bool LineIsValid(const std::string& line) {
  std::size_t first = 0;
  while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
  if (first == line.size() || line[first] == '#') return true;
  return EntryIsValid(line);
}

// Prints each bad line as "file:line: text"; true when there is none.
bool CheckFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", path);
    return false;
  }
  bool valid = true;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (LineIsValid(line)) continue;
    std::fprintf(stderr, "%s:%d: not a dictionary entry: %s\n", path, number, line.c_str());
    valid = false;
  }
  return valid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_dictionary_check DICTIONARY...\n");
    return 2;
  }
  bool valid = true;
  for (int i = 1; i < argc; ++i) valid = CheckFile(argv[i]) && valid;
  return valid ? 0 : 1;
}
