/*
 * Removes "/"-letter switches and their values from a command line, reading each value as an
 * integer, a decimal or text. Each taker finds the first unquoted "/letter" with FindSwitch and
 * reads what directly follows into `value`. It then erases the switch and its value from `line`,
 * so a later search for the same letter finds the next one.
 */
#include "qelutil/graphics/gfile_switches.h"

#include <cctype>
#include <cstdlib>

namespace qelgfx {
namespace {

// Position of "/letter" outside quotes, or npos.
size_t FindSwitch(const std::string& line, char letter) {
  bool quoted = false;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    // Each double quote toggles quoting, so a slash inside a quoted file name is not taken as a
    // switch.
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && line[i] == '/' &&
        std::toupper(static_cast<unsigned char>(line[i + 1])) == std::toupper(static_cast<unsigned char>(letter)))
      return i;
  }
  return std::string::npos;
}

}  // namespace

bool TakeSwitchNumber(std::string& line, char letter, int32_t& value) {
  size_t at = FindSwitch(line, letter);
  if (at == std::string::npos) return false;
  size_t p = at + 2;
  size_t digitsAt = p;
  if (p < line.size() && (line[p] == '-' || line[p] == '+')) ++p;
  size_t d = p;
  while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) ++p;
  if (p > d) {
    long long v = std::strtoll(line.substr(digitsAt, p - digitsAt).c_str(), nullptr, 10);
    // strtoll saturates on huge input, and the result is then clamped into int32_t, so
    // "/S99999999999" gives INT32_MAX.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    value = static_cast<int32_t>(v);
  } else {
    // A sign with no digits after it stays in the line; only "/L" is erased.
    p = at + 2;
  }
  line.erase(at, p - at);
  return true;
}

bool TakeSwitchDecimal(std::string& line, char letter, double& value) {
  size_t at = FindSwitch(line, letter);
  if (at == std::string::npos) return false;
  size_t p = at + 2;
  while (p < line.size() && (std::isdigit(static_cast<unsigned char>(line[p])) || line[p] == '.')) ++p;
  if (p > at + 2) value = std::strtod(line.substr(at + 2, p - at - 2).c_str(), nullptr);
  line.erase(at, p - at);
  return true;
}

bool TakeSwitchText(std::string& line, char letter, std::string& value) {
  size_t at = FindSwitch(line, letter);
  if (at == std::string::npos) return false;
  size_t p = at + 2;
  if (p < line.size() && line[p] == '"') {
    size_t close = line.find('"', p + 1);
    if (close == std::string::npos) close = line.size();
    value = line.substr(p + 1, close - p - 1);
    p = close < line.size() ? close + 1 : close;
  } else {
    while (p < line.size() && static_cast<unsigned char>(line[p]) > 32) ++p;
    value = line.substr(at + 2, p - at - 2);
  }
  line.erase(at, p - at);
  return true;
}

}  // namespace qelgfx
