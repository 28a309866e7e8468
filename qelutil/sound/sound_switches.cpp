/*
 * Finds, parses and removes one numeric switch: the first "/" followed by the letter in either
 * case, an optional sign and decimal digits.
 */
#include "qelutil/sound/sound_switches.h"

#include <cctype>
#include <limits>

namespace zanth {

bool TakeSoundSwitch(std::string& line, char letter, int64_t* value) {
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] != '/' || std::toupper(static_cast<unsigned char>(line[i + 1])) != wanted) continue;
    size_t end = i + 2;
    bool negative = false;
    // A sign with no digits after it still gives 0 and is removed with the switch.
    if (end < line.size() && (line[end] == '-' || line[end] == '+')) negative = line[end++] == '-';
    int64_t number = 0;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) {
      // Digits stop adding once the number reaches 2^33, so a long run cannot overflow; they are
      // still consumed, and the clamp below turns /R99999999999 into 2147483647.
      if (number < (int64_t{1} << 33)) number = number * 10 + (line[end] - '0');
      ++end;
    }
    if (negative) number = -number;
    if (number > std::numeric_limits<int32_t>::max()) number = std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min()) number = std::numeric_limits<int32_t>::min();
    *value = number;
    line.erase(i, end - i);
    return true;
  }
  return false;
}

}  // namespace zanth
