#pragma once
// What the mains of the tools share: the long options that are ours (--help,
// --json) taken out of the arguments before the tool's own command line is
// joined and read with the library's switch functions.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The arguments after the program name.
std::vector<std::string> Arguments(int argc, const char* const* argv);

// Removes every argument equal to one of `words`; true when any was there.
bool TakeOption(std::vector<std::string>& args, std::initializer_list<std::string_view> words);

// Answers the words every program knows (platform/program_info.h): with one
// that asks for help, `showUsage` prints the usage to standard output; with
// "--version", "<program> <version>" goes to standard output. True when it
// answered (the program then ends with exit code 0). `dashHIsHelp` is false
// for programs whose -h is a switch of their own.
bool AnswerStandardRequest(const std::vector<std::string>& words, std::string_view program, bool dashHIsHelp,
                           const std::function<void()>& showUsage);

// The library's start-up on what is left (qel::QelToolStart): the command
// line joined from `args`, with "/#" taken out for the status window.
std::string StartTool(const char* programPath, const std::vector<std::string>& args);

}  // namespace tools

namespace tools {

// A name as the user wrote it (backslashes, drive letters, any letter case)
// made into the native path of the file (platform::MapPath).
std::string NativePath(std::string_view given);

// HasExtension on a name that may be written the Windows way.
bool NameHasExtension(std::string_view given);

// The last piece of a name, the Windows way or ours ("C:\a\b.zth" -> "b.zth").
std::string NameAndExtension(std::string_view given);

}  // namespace tools
