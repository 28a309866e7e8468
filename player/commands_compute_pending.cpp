// Commands of the compute family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

void Cmd_COMPUTE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_COMPUTEABS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_COMPUTESQRT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_RANDOM() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_RANDOMIZE() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
