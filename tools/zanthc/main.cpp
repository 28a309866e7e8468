// ZanthC: pictures and sound to a Zanther file.
#include <cstdio>
#include <string>
#include <vector>

#include "compressor/zanthc.h"
#include "platform/program_info.h"
#include "qelutil/tool_start.h"

int main(int argc, char** argv) {
  // -h is not help here: -h# is the sub-frame height.
  switch (platform::FindStandardRequest(std::vector<std::string>(argv + 1, argv + argc), false)) {
    case platform::StandardRequest::kHelp:
      zanthc::ShowUsage(false);
      return 0;
    case platform::StandardRequest::kVersion:
      std::printf("%s\n", platform::VersionLine("ZanthC").c_str());
      return 0;
    case platform::StandardRequest::kNone:
      break;
  }
  return zanthc::ZanthCMain(qel::QelToolStart(argc, argv));
}
