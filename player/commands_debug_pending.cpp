// Commands of the debug family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

void Cmd_DEBUGFILE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_DEBUGTEXT() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
