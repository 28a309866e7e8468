#include <cstdio>

#include "tools/zthdump/zthdump.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  zthdump::Options options;
  std::string error;
  if (!zthdump::ParseArguments(args, &options, &error)) {
    std::fprintf(stderr, "zthdump: %s\n%s", error.c_str(), zthdump::UsageText());
    return 2;
  }
  return zthdump::RunDump(options, stdout, stderr);
}
