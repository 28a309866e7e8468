/*
 * Turns durations, counts and file errors into text for messages, and a /F value into a frame
 * duration. The functions are independent and keep no state.
 */
#include "qelutil/text_format.h"

#include <cstdio>
#include <cstring>

namespace qel {
namespace {

// Adds "s" unless n is exactly 1, so 0 gives "0 minutes".
std::string Plural(uint64_t n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

}  // namespace

std::string GetElapsedTime(uint64_t ms) {
  // Under a minute the tenths are truncated, not rounded: 12399 gives "12.3 seconds".
  if (ms < 60000) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%llu seconds", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000 / 100));
    return text;
  }
  const uint64_t seconds = ms / 1000;
  const uint64_t hours = seconds / 3600;
  const uint64_t minutes = seconds / 60 % 60;
  std::string out;
  // Hours are never folded into days, and minutes always appear: 3600000 gives "1 hour 0 minutes 0
  // seconds".
  if (hours > 0) out = Plural(hours, "hour") + " ";
  out += Plural(minutes, "minute") + " " + Plural(seconds % 60, "second");
  return out;
}

std::string ShortTime(uint64_t ms) {
  const uint64_t seconds = ms / 1000;
  char text[40];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

std::string CommaNum(int64_t value) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN representable.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it: "1234567" gets
    // commas before indices 1 and 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

int32_t MakeFrameRate(int32_t value) {
  if (value <= 0) return value;
  // Rounds 100000/value to the nearest integer: 30 gives (6666+1)/2 = 3333. Above 200000 the
  // quotient is 0, so the result is raised to 1.
  const int32_t rounded = (200000 / value + 1) / 2;
  return rounded > 0 ? rounded : 1;
}

std::string FileErrorText(std::string_view text, std::string_view name, int errorNumber) {
  std::string message = std::string(text) + " '" + std::string(name) + "'";
  if (errorNumber != 0) message += std::string(": ") + std::strerror(errorNumber);
  return message;
}

}  // namespace qel
