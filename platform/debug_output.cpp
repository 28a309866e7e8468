/*
 * Writes debugger text to stderr, flushing after each message, when an environment variable read
 * once allows it.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

bool DebugOutputEnabled() {
  static const bool enabled = [] {
    const char* v = std::getenv("ZANTHER_DEBUG");
    if (!v || !*v) return false;
    // Base 0 also reads hex and octal, so "0x101" turns the output on too.
    long n = std::strtol(v, nullptr, 0);
    return (n & 0xFF) == 1;
  }();
  return enabled;
}

void DebugOutput(std::string_view text) {
  if (!DebugOutputEnabled()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
