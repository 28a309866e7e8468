/*
 * Command-line helpers the tools share. main's arguments become a word list, from which standard
 * help and version requests are answered. The remaining words are rebuilt into an argv for
 * QelToolStart, whose returned string is the line the tool parses. File names the user gives go
 * through the platform's path mapping and normalisation.
 */
#include "tools/common/tool_args.h"

#include <algorithm>
#include <cstdio>

#include "platform/program_info.h"
#include "qelutil/tool_start.h"

namespace tools {

std::vector<std::string> Arguments(int argc, const char* const* argv) {
  // argv[0] is dropped, and argc of 1 or less gives an empty list.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

bool TakeOption(std::vector<std::string>& args, std::initializer_list<std::string_view> words) {
  const auto matches = [&](const std::string& a) { return std::find(words.begin(), words.end(), a) != words.end(); };
  // Every occurrence of any of the words is removed, and the remaining words keep their order. The
  // result is true when at least one was removed.
  const auto end = std::remove_if(args.begin(), args.end(), matches);
  const bool found = end != args.end();
  args.erase(end, args.end());
  return found;
}

bool AnswerStandardRequest(const std::vector<std::string>& words, std::string_view program, bool dashHIsHelp,
                           const std::function<void()>& showUsage) {
  switch (platform::FindStandardRequest(words, dashHIsHelp)) {
    case platform::StandardRequest::kHelp:
      showUsage();
      return true;
    case platform::StandardRequest::kVersion:
      std::printf("%s\n", platform::VersionLine(program).c_str());
      return true;
    // kNone returns false so that the caller goes on to run the tool.
    case platform::StandardRequest::kNone:
      break;
  }
  return false;
}

std::string StartTool(const char* programPath, const std::vector<std::string>& args) {
  std::vector<const char*> argv{programPath};
  // The pointers borrow the strings in args, which outlive the QelToolStart call below.
  for (const std::string& a : args) argv.push_back(a.c_str());
  return qel::QelToolStart(static_cast<int>(argv.size()), argv.data());
}

}  // namespace tools

#include "platform/paths.h"
#include "qelutil/switches.h"

namespace tools {

std::string NativePath(std::string_view given) { return platform::MapPath(given); }

// The extension test runs on the normalised form of the name, not the text as given.
bool NameHasExtension(std::string_view given) { return qel::HasExtension(platform::NormalizePath(given)); }

std::string NameAndExtension(std::string_view given) {
  const qel::FilePieces p = qel::GetFilePieces(platform::NormalizePath(given));
  return p.name + p.extension;
}

}  // namespace tools
