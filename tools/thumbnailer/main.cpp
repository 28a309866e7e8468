// zth-thumbnailer: the thumbnail of a Zanther file for file managers.

#include <cstdio>

#include "platform/program_info.h"
#include "tools/thumbnailer/thumbnailer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  thumbnailer::Options options;
  std::string error;
  // Any parse error exits 1 with the usage text on stderr, even if --help was also given, because
  // help and version are looked at only after a successful parse.
  if (!thumbnailer::ParseArguments(args, options, error)) {
    std::fprintf(stderr, "zth-thumbnailer: %s\n%s", error.c_str(), thumbnailer::UsageText());
    return 1;
  }
  // Help is answered before version when both are given.
  if (options.help) {
    std::fputs(thumbnailer::UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(platform::VersionLine("zth-thumbnailer").c_str());
    return 0;
  }
  return thumbnailer::Run(options, stderr);
}
