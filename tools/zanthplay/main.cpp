#include <cstdio>

#include "tools/zanthplay/zanthplay.h"

int main(int argc, char** argv) {
  zanthplay::Options options;
  std::string error;
  if (!zanthplay::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "ZanthPlay: %s\n%s", error.c_str(), zanthplay::UsageText());
    return 1;
  }
  if (options.help) {
    std::fputs(zanthplay::UsageText(), stdout);
    return 0;
  }
  return zanthplay::Run(options, stdout, stderr);
}
