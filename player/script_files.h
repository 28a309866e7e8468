#pragma once
// The files that scripts open (FILEOPEN, FILECREATE, FILEAPPEND), known to
// them as 5000 + slot of the buffered file layer.
//
// Only slots opened by those commands are valid file numbers: the slots of
// the debug file, the print file and scripts being loaded are listed by
// FILELIST but cannot be read, written or closed through a number, so no
// script can close a file that the interpreter still writes to.

#include <cstdint>

namespace zanth {

struct BufferedFile;

// Records a file opened by a script command; returns its number.
int32_t RegisterScriptFile(BufferedFile* file);

// The file of `number`, or null when it is no open script file.
BufferedFile* ScriptFileFromNumber(int32_t number);

// Closes the file of a valid number.
void CloseScriptFile(int32_t number);

// Forgets the script files, the file search and the print file; called when
// the program starts over (every slot is closed then).
void ResetFileCommandState();

}  // namespace zanth
