#include <cstdio>

#include "tools/common/tool_args.h"
#include "tools/zanthfr/zanthfr.h"
#include "qelutil/status.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::TakeHelp(args)) {
    qel::StatusMessage(zanthfr::UsageText(), 0);
    return 0;
  }
  return zanthfr::Run(tools::StartTool(argv[0], args));
}
