#pragma once
// Splitting a command line into a program and its arguments by the rules
// that programs of the old system applied to their own command lines.
//
// The program name (first word) runs to the first blank or tab outside
// double quotes; its quotes are removed and backslashes are plain characters.
// Each argument after it:
//   - words are separated by blanks and tabs outside double quotes;
//   - a double quote starts or ends a quoted part; inside a quoted part two
//     double quotes in a row stand for one literal double quote;
//   - 2n backslashes followed by a double quote give n backslashes, and the
//     quote acts as above; 2n+1 backslashes followed by a double quote give n
//     backslashes and a literal double quote;
//   - backslashes not followed by a double quote are plain characters.
// A quoted part left open runs to the end of the line.

#include <string>
#include <string_view>
#include <vector>

namespace zanth {

// The words of `commandLine`; empty when it holds nothing but blanks.
std::vector<std::string> SplitCommandWords(std::string_view commandLine);

}  // namespace zanth
