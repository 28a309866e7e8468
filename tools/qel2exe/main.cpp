#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "tools/common/tool_args.h"
#include "tools/qel2exe/qel2exe.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  // Only a first word asks for help or the version: the third word holds the player's
  // switches, which may be "--help" meant for the player.
  std::vector<std::string> first(args.begin(), args.begin() + (args.empty() ? 0 : 1));
  if (tools::AnswerStandardRequest(first, "QEL2EXE", true, [] { qel::StatusUsage(qel2exe::SyntaxText(), false); }))
    return 0;
  std::vector<const char*> words{argv[0]};
  for (const std::string& a : args) words.push_back(a.c_str());
  std::string line = qel::QelCommandLine(static_cast<int>(words.size()), words.data());
  bool present = false;
  const int32_t option = qel::GetSwitchNum(line, '#', 0, &present);
  return qel2exe::ExitStatusOf(qel2exe::RunBundler(line, option, present));
}
