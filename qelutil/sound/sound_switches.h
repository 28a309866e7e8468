#pragma once
// Numeric command-line switches of the sound calls: "/" + letter + decimal
// number, the letter in either case.

#include <cstdint>
#include <string>

namespace zanth {

// Finds the first "/<letter>" in `line`; when found, removes it with the
// number that follows, stores that number (0 when none follows; clamped to
// 32 bits) and returns true.
bool TakeSoundSwitch(std::string& line, char letter, int64_t* value);

}  // namespace zanth
