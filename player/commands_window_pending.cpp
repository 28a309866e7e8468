// Commands of the window family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

void Cmd_SCREENGRAPHICS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENINFO() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENSETTINGS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENTEXT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENWINDOWAUTOPAUSE() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
