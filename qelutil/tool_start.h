#pragma once
// How the compressor and the tools begin, so that their main() stays small.

#include <string>

namespace qel {

// Joins argv into the command line (QelCommandLine), takes the status option
// "/#" out of it and hands it to StatusInit, then calls StatusCheck (which
// installs the Ctrl+C handler). Returns the rest of the line.
std::string QelToolStart(int argc, const char* const* argv);

}  // namespace qel
