/*
 * Implements the script language's text helpers, all built on IsBlank so that trimming, splitting
 * and number parsing agree on what separates words. SplitFirstToken and SplitCommandWord cut words
 * off command lines and substitution texts; the rest trim, change letter case or convert numbers.
 */
#include "player/text.h"

#include <cstdio>

namespace zanth {

void TrimLeft(std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  text.erase(0, i);
}

void TrimRight(std::string& text) {
  size_t n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  text.resize(n);
}

void Trim(std::string& text) {
  TrimRight(text);
  TrimLeft(text);
}

std::string_view TrimmedView(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void UpperCase(std::string& text) {
  for (char& c : text) c = UpperChar(c);
}

void LowerCase(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

int32_t TextToNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulating unsigned makes overflow wrap: "4294967295" builds 0xFFFFFFFF, which the final
  // cast reads back as -1.
  uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    ++i;
  }
  // Negating unsigned also wraps, so "-2147483648" yields INT32_MIN.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

bool IsNumberText(std::string_view text) {
  if (text.empty()) return false;
  // Only one blank is skipped: " 5" passes, while "  5" does not.
  size_t i = IsBlank(text[0]) ? 1 : 0;
  if (i < text.size() && text[i] == '-') ++i;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

std::string NumberToText(int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%i", static_cast<int>(value));
  // Sixteen bytes fit the longest value, "-2147483648", with its terminator.
  return buffer;
}

std::string SplitFirstToken(std::string& text) {
  TrimLeft(text);
  std::string token;
  std::string rest;
  if (!text.empty() && text[0] == '"') {
    size_t close = text.find('"', 1);
    if (close == std::string::npos) {
      token = text;
    } else {
      token = text.substr(1, close - 1);
      // Nothing is skipped after a closing quote: "\"a b\", c" gives the token "a b" and the rest
      // ", c".
      rest = text.substr(close + 1);
    }
  } else {
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    token = text.substr(0, end);
    size_t next = end;
    while (next < text.size() && IsBlank(text[next])) ++next;
    // Example: "x , 5" gives the token "x" and the rest "5".
    if (next < text.size() && text[next] == ',') ++next;
    rest = text.substr(next);
  }
  Trim(token);
  Trim(rest);
  text = std::move(rest);
  return token;
}

std::string SplitCommandWord(std::string_view line, std::string& rest) {
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  std::string word(line.substr(0, end));
  size_t next = end;
  while (next < line.size() && IsBlank(line[next])) ++next;
  if (next < line.size() && line[next] == ',') ++next;
  // The word is cut before any trimming, so a line that starts with a blank gives an empty word.
  rest.assign(line.substr(next));
  TrimLeft(rest);
  return word;
}

}  // namespace zanth
