#pragma once
// The command line of the compressor and the tools: one text, words separated
// by blanks, double quotes around words that hold blanks. There is no length
// limit.
//
// Switches are "/" or "-" followed by one letter (any case) and, for switches
// with a value, the value written right after it: "/N240000", "-n-250",
// "/F12.5", "/@hints.txt", "/&\"my palette.bmp\"". Every Get* call removes
// every occurrence of its switch from the line and takes the last one, so a
// switch word left over afterwards (HasLeftoverSwitch) is an unknown switch.
//
// Paths begin with "/" too, so a word that names an existing file or folder,
// or holds a second "/", is never a switch (the rule of platform/command_line.h).
// Only switches whose letter is not a letter or digit ("/@", "/&") take text
// that may hold "/", since no ordinary path begins with them.

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// True when the switch /letter is in the line; removes it.
bool GetSwitch(std::string& line, char letter);

// The signed decimal value of /letter# (digits after an optional sign; the
// value wraps like a 32-bit integer). Absent, or present without digits:
// `fallback`. `present` (optional) tells whether the switch was there.
int32_t GetSwitchNum(std::string& line, char letter, int32_t fallback, bool* present = nullptr);

// The value of /letter#.# as a real number; `fallback` when absent or empty.
double GetSwitchReal(std::string& line, char letter, double fallback, bool* present = nullptr);

// The text after /letter, quotes removed. False (and `value` untouched) when absent.
bool GetSwitchStr(std::string& line, char letter, std::string* value);

// Long options, for what goes beyond the classic switches: "--name" and
// "--name=value" (the name as written, in lower case). Every occurrence is
// removed wherever it stands; the last one counts. False (and `value`
// untouched) when absent; "--name" alone gives an empty value.
bool GetLongOption(std::string& line, std::string_view name, std::string* value = nullptr);

// "--name=N" as a signed decimal number. Absent: `fallback`. `valid`
// (optional) is false when the option is there without a number after "=".
int32_t GetLongOptionNum(std::string& line, std::string_view name, int32_t fallback, bool* present = nullptr,
                         bool* valid = nullptr);

// True when a word of the line is still a switch word.
bool HasLeftoverSwitch(std::string_view line);

// The first blank-separated word, removed from the line with the blanks after it.
std::string GetAndRemoveFirst(std::string& line);

// The first word, where a word may be a double-quoted text holding blanks;
// the quotes are removed. Removed from the line with the blanks after it.
std::string GetAndRemoveFirstQuoted(std::string& line);

// Trims blanks and removes every double quote.
std::string RemoveQuotes(std::string_view text);

// Removes blanks (space, tab, CR, LF) at both ends.
std::string Trim(std::string_view text);

// Index of the first c in text, or -1.
int findchar(std::string_view text, char c);

// True when the last piece of the path has an extension (a dot that is not
// its first character).
bool HasExtension(std::string_view path);

// Splits a path into folder (with its trailing "/", or empty), name and
// extension (with its dot, or empty). "a/b.tar.gz" gives "a/", "b.tar", ".gz".
struct FilePieces {
  std::string folder;
  std::string name;
  std::string extension;
};
FilePieces GetFilePieces(std::string_view path);

// The folder with a trailing separator ("/") unless it is empty or has one.
std::string AddBackslash(std::string_view folder);

// True when the extension of the path equals `ext` (with dot) ignoring case.
bool ExtensionIs(std::string_view path, std::string_view ext);

// Joins argv[1..] into one command line, quoting words that hold blanks, and
// remembers the program name (the last piece of argv[0]) for messages.
std::string QelCommandLine(int argc, const char* const* argv);

// The program name remembered by QelCommandLine ("qel" before).
const std::string& ProgramName();

}  // namespace qel
