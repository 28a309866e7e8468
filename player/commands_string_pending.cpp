// Commands of the string family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

// No variable is read or stored, so a string the script meant to change keeps its value.
void Cmd_STRADDBACKSLASH() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRFIND() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRFIRST() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRISLABEL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRISNUMERIC() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRLCASE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No length is computed or stored; the error comes before any parameter is parsed.
void Cmd_STRLENGTH() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRLPAD() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRLPADZERO() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRPIECE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRREPEAT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRRPAD() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// Neither Trim nor TrimLeft is called here, so neither the parameter text nor any variable is
// trimmed.
void Cmd_STRTRIM() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_STRUCASE() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
