#pragma once
// The long options of ZanthC ("--rdo", "--scene-palettes"): features beyond
// the classic switches, which keep their meaning. They are taken out of the
// command line before the switches are read, so that the switch reader never
// sees them.

#include <string>
#include <string_view>

namespace zanthc {

// True when the word "--name" (any case, outside double quotes) is in the
// line; every such word is removed with the blanks after it.
bool TakeLongOption(std::string& line, std::string_view name);

}  // namespace zanthc
