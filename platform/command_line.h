#pragma once
// Command-line conventions shared by every program.
//
// Switches keep their old "/" form ("/q", "/?"), and "-" works too ("-q",
// "--help"). On this system paths begin with "/" as well, so a word that
// begins with "/" but names an existing file or folder, or holds a second "/",
// is a path and never a switch. A word beginning with "-" is a switch only
// when a letter, "?", "#" or "-" follows (so "-5" stays a number) and it names
// no existing file.

#include <string>
#include <string_view>

namespace platform {

bool IsSwitchWord(std::string_view word);

// True when the word names an existing file or folder.
bool NamesExistingEntry(std::string_view word);

// Joins argv[1..] into one command line as the old system received it: words
// separated by one blank, a word holding blanks (or empty) wrapped in double quotes.
std::string JoinCommandLine(int argc, const char* const* argv);

}  // namespace platform
