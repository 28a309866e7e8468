/*
 * Audiox entry point: help and version requests are answered here, and anything else goes to
 * audiox::Run, whose result is the exit code.
 */
#include "qelutil/status.h"
#include "tools/audiox/audiox.h"
#include "tools/common/tool_args.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::AnswerStandardRequest(args, "Audiox", true, [] { qel::StatusUsage(audiox::UsageText(), false); }))
    return 0;
  return audiox::Run(tools::StartTool(argv[0], args));
}
