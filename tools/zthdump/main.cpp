/*
 * Answers the standard help and version requests before any parsing. On misuse it prints the error
 * and usage to standard error and exits 1; otherwise it returns RunDump's status.
 */
#include <cstdio>

#include "platform/program_info.h"
#include "tools/zthdump/zthdump.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  switch (platform::FindStandardRequest(args, true)) {
    case platform::StandardRequest::kHelp:
      std::fputs(zthdump::UsageText(), stdout);
      return 0;
    case platform::StandardRequest::kVersion:
      std::printf("%s\n", platform::VersionLine("zthdump").c_str());
      return 0;
    case platform::StandardRequest::kNone:
      break;
  }
  zthdump::Options options;
  std::string error;
  if (!zthdump::ParseArguments(args, &options, &error)) {
    std::fprintf(stderr, "zthdump: %s\n%s", error.c_str(), zthdump::UsageText());
    return 1;
  }
  return zthdump::RunDump(options, stdout, stderr);
}
