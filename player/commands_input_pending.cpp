// Commands of the input family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

// No key or mouse input is waited for; the error is raised as soon as the handler runs.
void Cmd_INPUTCHAR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_INPUTCHARORDELAY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_INPUTMSGWIN() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_INPUTSTR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_INPUTSTRWIN() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No mouse area is added and no parameter is read, so the rest of the command line is never
// checked.
void Cmd_MOUSEADD() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_MOUSEAREA() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_MOUSEMODE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_MOUSEPOP() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_MOUSEPRESENT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No mouse areas are saved or removed before the error, so the set in force stays as this body
// found it.
void Cmd_MOUSEPUSHANDREMOVEALL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_MOUSEREMOVE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_MOUSEREMOVEALL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// The pointer is not moved and RemovePointer is not called, whatever SoftwarePointer holds.
void Cmd_MOUSESETXY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_MOUSEX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_MOUSEY() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
