#pragma once
// Taking "/"-letter switches out of a command line. A switch is "/" and its
// letter (either case) directly followed by its value; the switch and its
// value are removed from the line. These stand in until the library's general
// switch functions take over.

#include <cstdint>
#include <string>

namespace qelgfx {

// "/L" followed by a decimal integer (optionally signed). A switch without
// digits gives `value` unchanged and still counts as found.
bool TakeSwitchNumber(std::string& line, char letter, int32_t& value);
// "/L" followed by a decimal fraction "#.#".
bool TakeSwitchDecimal(std::string& line, char letter, double& value);
// "/L" followed by text up to the next blank (or a quoted text).
bool TakeSwitchText(std::string& line, char letter, std::string& value);

}  // namespace qelgfx
