// Commands of the file family that are not built yet: each stops the script
// with a plain error rather than doing nothing.

#include "player/commands.h"
#include "player/interpreter.h"

namespace zanth {

// Each handler here raises the same not-available error at once, with the same indented,
// CRLF-split text as the other pending families.
void Cmd_DIRCHANGE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_DIRCURRENT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_DIREXISTS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_DIRMAKE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_DIRREMOVE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_DRIVEAVAIL() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_DRIVESIZE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No file is opened, created or written by this body, so the file system is left as it was when
// the error is raised.
void Cmd_FILEAPPEND() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILECDROM() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILECLOSE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILECOPY() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILECREATE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEDELETE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEEOF() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEEXISTS() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// This body does not call BeginFileSearch, so it starts no file search that FILEFINDNEXT or
// anything else could continue.
void Cmd_FILEFIND() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEFINDNEXT() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No path is resolved through FullPath; the message is the same whatever name follows the command.
void Cmd_FILEFULLPATH() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEGETATTRIB() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILELIST() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// No file is opened here, so FILEREAD, FILEWRITE and FILECLOSE after it have no file of this
// command's making to act on.
void Cmd_FILEOPEN() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEPIECES() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEREAD() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEREMOTE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEREMOVABLE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILERENAME() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILESETATTRIB() { ScriptErrorLine("  Command not available yet:\r\n    "); }
// Neither FullPath nor the confined view of Interp() is consulted, so an existing and a missing
// file give the same result: this error.
void Cmd_FILESIZE() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILETEMP() { ScriptErrorLine("  Command not available yet:\r\n    "); }
void Cmd_FILEWRITE() { ScriptErrorLine("  Command not available yet:\r\n    "); }

}  // namespace zanth
