#pragma once
// What every program of the tool set answers alike: its version, and the
// words that ask for help or for the version instead of a run.
//
//   switch (platform::FindStandardRequest(args, true)) { ... }
//   puts(platform::VersionLine("Pictox").c_str());   // "Pictox 4.2a"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The tool set's version ("4.2a"): one for every program, set once in the build.
const char* ToolSetVersion();

// "<program> <version>", the line --version prints.
std::string VersionLine(std::string_view program);

enum class StandardRequest { kNone, kHelp, kVersion };

// Whether one of `words` (each a whole argument) asks for the usage
// ("--help", "/?", "-?", and "-h" when `dashHIsHelp`: programs whose "/H" is a
// switch of their own leave it out) or the version ("--version"). The first
// such word decides.
StandardRequest FindStandardRequest(const std::vector<std::string>& words, bool dashHIsHelp);

}  // namespace platform
