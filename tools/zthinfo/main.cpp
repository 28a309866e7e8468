/*
 * Entry point of zthinfo: standard requests get the usage text, --json picks the JSON form, and
 * the rest goes to zthinfo::Run, whose 0 or 1 is the exit status.
 */
#include "qelutil/status.h"
#include "tools/common/tool_args.h"
#include "tools/zthinfo/zthinfo.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::AnswerStandardRequest(args, "zthinfo", true, [] { qel::StatusUsage(zthinfo::UsageText(), false); }))
    return 0;
  const bool json = tools::TakeOption(args, {"--json"});
  return zthinfo::Run(tools::StartTool(argv[0], args), json);
}
