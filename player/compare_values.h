#pragma once
// The comparison of IF and IFSET.

#include <string_view>

namespace zanth {

// Compares a and b with one of the operators "=", "<", ">", ">=", "<=", "<>",
// each optionally preceded by "@". When both texts are numbers (one leading
// blank skipped, an optional "-", digits only; "" is not a number) their
// signed 32-bit values are compared; otherwise the texts are compared byte by
// byte, case-sensitively as unsigned bytes after "@", else with a-z taken as
// A-Z. Any other operator text ("==", "=<", "<>=", a word, "") gives false.
bool CompareValues(std::string_view a, std::string_view op, std::string_view b);

}  // namespace zanth
