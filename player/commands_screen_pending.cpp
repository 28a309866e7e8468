// Commands of the screen family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

// OriginX and OriginY are left unchanged, so TEXTSETXY, TEXTX and TEXTY keep working from the
// origin already in force.
void Cmd_SCREENADJUSTXY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENBOX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No window check comes first, so this message appears even when no display window exists.
void Cmd_SCREENCLEAR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENFILLEDBOX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENGETPIXEL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENHEIGHT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENLINE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENSETPIXEL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No width is stored in any script variable before the error.
void Cmd_SCREENWIDTH() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENWINDOWBORDER() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENWINDOWHASFOCUS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENWINDOWHPAL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENWINDOWHWND() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENWINDOWPOS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// The window title is not changed and no parameter is read.
void Cmd_SCREENWINDOWTITLE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SOUND() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
