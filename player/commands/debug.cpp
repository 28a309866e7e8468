// DEBUGFILE and DEBUGTEXT: the trace file of a script.

#include "player/commands/commands.h"
#include "player/debug_file.h"
#include "player/params.h"

namespace zanth {

void Cmd_DEBUGFILE() {
  const std::string name = NeedParameter();
  DebugFileOpen(name);
}

void Cmd_DEBUGTEXT() {
  const std::string text = NeedParameter();
  if (!DebugFileIsOpen()) return;
  DebugWrite("\r\n");
  DebugWrite(text);
  DebugWrite("\r\n");
  DebugFlush();
}

}  // namespace zanth
