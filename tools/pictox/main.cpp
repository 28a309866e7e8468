#include "qelutil/status.h"
#include "tools/common/tool_args.h"
#include "tools/pictox/pictox.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  // -h is not help here: -h# is the sub-frame height.
  if (tools::AnswerStandardRequest(args, "Pictox", false, [] { pictox::ShowUsage(false); })) return 0;
  return pictox::Run(tools::StartTool(argv[0], args));
}
