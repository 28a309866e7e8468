// Commands of the control family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

void Cmd_CALL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_CALLANDGOSUB() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_DELAY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_DELAYUNTIL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_END() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_EXIT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_GOSUB() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_GOTO() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_IF() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_IFSET() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_INTERPRET() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_RETURN() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
