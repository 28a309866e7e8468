#include "qelutil/status.h"
#include "tools/audiox/audiox.h"
#include "tools/common/tool_args.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::TakeHelp(args)) {
    qel::StatusMessage(audiox::UsageText(), 0);
    return 0;
  }
  return audiox::Run(tools::StartTool(argv[0], args));
}
