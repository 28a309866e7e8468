#pragma once
// The decoder's debugger output. It is on when the environment variable
// ZANTHER_DEBUG holds a number whose low byte is 1 (so "1" and "257"), and
// then every message goes to stderr unchanged.

#include <string_view>

namespace platform {

// Read once, at the first call.
bool DebugOutputEnabled();

// Writes `text` to stderr when debug output is on; does nothing otherwise.
void DebugOutput(std::string_view text);

}  // namespace platform
