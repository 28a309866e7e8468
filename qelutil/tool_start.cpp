/*
 * Builds the command line, removes "/#" and passes its value (0 when absent) and presence to
 * StatusInit, then calls StatusCheck.
 */
#include "qelutil/tool_start.h"

#include "qelutil/status.h"
#include "qelutil/switches.h"

namespace qel {

std::string QelToolStart(int argc, const char* const* argv) {
  std::string line = QelCommandLine(argc, argv);
  bool present = false;
  const int32_t option = GetSwitchNum(line, '#', 0, &present);
  StatusInit(option, present);
  StatusCheck();
  return line;
}

}  // namespace qel
