#include <cstdio>

#include "platform/host_info.h"
#include "platform/output_settings.h"
#include "platform/program_info.h"
#include "tools/zanthplay/bundle.h"
#include "tools/zanthplay/zanthplay.h"

int main(int argc, char** argv) {
  platform::AnchorOutputSettings();
  zanthplay::Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Asked on the command line only (a bundle's own switches never ask).
  switch (platform::FindStandardRequest(args, true)) {
    case platform::StandardRequest::kHelp:
      std::fputs(zanthplay::UsageText(), stdout);
      return 0;
    case platform::StandardRequest::kVersion:
      std::printf("%s\n", platform::VersionLine("ZanthPlay").c_str());
      return 0;
    case platform::StandardRequest::kNone:
      break;
  }
  // A bundled player plays the videos appended to its own file, with the
  // bundle's switches before any given on its command line.
  const zanthplay::Bundle bundle = zanthplay::ParseBundle(zanthplay::OwnBundleString());
  if (bundle.present) {
    options.bundleFile = platform::ExecutablePath();
    options.bundledOffsets = bundle.offsets;
    args.insert(args.begin(), bundle.switches.begin(), bundle.switches.end());
  }
  std::string error;
  if (!zanthplay::ParseArguments(args, options, error)) {
    std::fprintf(stderr, "ZanthPlay: %s\n%s", error.c_str(), zanthplay::UsageText());
    return 1;
  }
  if (options.help) {
    std::fputs(zanthplay::UsageText(), stdout);
    return 0;
  }
  return zanthplay::Run(options, stdout, stderr);
}
