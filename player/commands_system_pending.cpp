// Commands of the system family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

// No environment variable is read or written before the error.
void Cmd_ENVGET() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ENVSET() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No program is started; the error is raised before the command line is read.
void Cmd_EXECUTE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_MCISENDSTRING() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No print job is opened, so TEXT and TEXTNOCR go on writing to the screen unless a print file is
// already open.
void Cmd_PRINTBEGIN() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_PRINTEND() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_PRINTPAGEADV() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMCOLORS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMCOMMANDLINE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMCURRENTEXE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMCURRENTSCRIPT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No date or time is read and no variable is set.
void Cmd_SYSTEMDATETIME() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMDISPLAYRESOLUTION() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMMEMORY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMOSMAJOR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMOSMINOR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMPLATFORM() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No timer value is read or stored, so a script cannot measure time through this command.
void Cmd_SYSTEMTIMER() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMUSEDIRECTSOUND() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SYSTEMUSEMMX() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
