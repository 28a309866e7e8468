// Commands of the animation family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

// The body is only the error call and reads no parameters first, so a call with a wrong or missing
// parameter list still gets this message rather than a parameter error.
void Cmd_ANIMATIONADVANCE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONADVANCENOPALETTE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONBACKTOSTART() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONCLOSE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// The message keeps the layout of the player's other ScriptErrorLine texts: two spaces of indent,
// a CRLF, then four spaces, as in kBadFont and the variable stack message.
void Cmd_ANIMATIONDELAY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONFRAMES() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONGOTO() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONHEIGHT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONLIST() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// This body creates no bitmap and looks up no handle before the error.
void Cmd_ANIMATIONLOADTOBITMAP() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONOPEN() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONPLAY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONSTILLDELAY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONTOBITMAP() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No screen output is detached here, unlike SCREENGRAPHICS, which calls DetachScreenOutputs before
// it replaces the surface.
void Cmd_ANIMATIONTOSCREEN() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONTRACKS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_ANIMATIONWIDTH() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
