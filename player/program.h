#pragma once
// The program's entry: start-up, the top-level script, the end.

namespace zanth {

// Runs ZanthScr with its command line (argv[1..]); always returns 0.
int RunProgram(int argc, const char* const* argv);

}  // namespace zanth
