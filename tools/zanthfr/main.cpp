/*
 * Answers a help or version request, else runs ZanthFR on the line StartTool builds from the
 * arguments.
 */
#include "qelutil/status.h"
#include "tools/common/tool_args.h"
#include "tools/zanthfr/zanthfr.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::AnswerStandardRequest(args, "ZanthFR", true, [] { qel::StatusUsage(zanthfr::UsageText(), false); }))
    return 0;
  return zanthfr::Run(tools::StartTool(argv[0], args));
}
