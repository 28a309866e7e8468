#pragma once
// The debug trace file: when a script has opened one with DEBUGFILE, the
// interpreter writes every executed command, assignment, decision, jump and
// error into it.

#include <string>
#include <string_view>

namespace zanth {

bool DebugFileIsOpen();

// Writes text to the debug file through its buffer; nothing when none is open.
void DebugWrite(std::string_view text);

// Writes out the buffer and flushes the file to the disk.
void DebugFlush();

// Closes the debug file (writing out its buffer) and opens `name` anew, or
// leaves debugging off when name is empty or the file cannot be created.
void DebugFileOpen(const std::string& name);
void DebugFileClose();

}  // namespace zanth
