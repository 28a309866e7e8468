// Commands of the palette family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

// Nothing is faded and no bitmap is read, so no palette change happens before the error.
void Cmd_BITMAPFADEINPALETTE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPGETBRIGHTESTPALETTEINDEX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPGETDARKESTPALETTEINDEX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPGETPALETTE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPGETPALETTEVALUE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// Neither palette is read or written before the error.
void Cmd_BITMAPPALETTETOPALETTE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPSETPALETTE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPSETPALETTEVALUE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// The screen is not cleared and no fade is started; the error comes first.
void Cmd_SCREENFADEOUTCLEAR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENFADESPEED() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENFORCEPALETTEZEROBLACK() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENGETBRIGHTESTPALETTEINDEX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_SCREENGETDARKESTPALETTEINDEX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No lock is set, so nothing here alters how later palette commands behave.
void Cmd_SCREENPALETTELOCK() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
