// Commands of the text family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

void Cmd_BITMAPTEXT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXTBACKCOLOR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXTBEGIN() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXTCOLOR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXTFONTFROMBITMAP() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXTNOCR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXTSETXY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXTTRANSCOLOR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXTX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_TEXTY() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
