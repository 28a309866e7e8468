#include "qelutil/status.h"
#include "tools/common/tool_args.h"
#include "tools/pictox/pictox.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::TakeHelp(args)) {
    qel::StatusMessage(pictox::UsageSyntax(), 0);
    qel::StatusMessage(pictox::UsageSwitches(), 0);
    return 0;
  }
  return pictox::Run(tools::StartTool(argv[0], args));
}
