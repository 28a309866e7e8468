// Commands of the bitmap family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

// As in the other families, no handle is allocated and no parameter is taken from the command's
// text before the error is raised.
void Cmd_BITMAPALLOC() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPBOX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPCHANGECOLOR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPCLEAR() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPFILLEDBOX() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No handle is looked up, so even a handle that BitmapFromHandle would reject gives this message
// and not kBadFrame.
void Cmd_BITMAPFREE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPFROMSCREEN() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPGETPIXEL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPHEIGHT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPLINE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPLIST() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPSETPIXEL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// Neither bitmap is read or written; the error comes before either handle is examined.
void Cmd_BITMAPTOBITMAP() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPTOBITMAPMASK() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPTOBITMAPMERGE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPTOBITMAPTRANS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No window check comes first, so this message appears even when no display window exists, unlike
// TEXT, which calls NeedWindow before anything else.
void Cmd_BITMAPTOSCREEN() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPTOSCREENMASK() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPTOSCREENMERGE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_BITMAPTOSCREENTRANS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// This body writes no script variable; a script reading the result after the error would find no
// width stored by it.
void Cmd_BITMAPWIDTH() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
