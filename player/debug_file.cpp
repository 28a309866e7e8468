/*
 * Keeps the debug file as a slot number of the shared file layer and looks the record up on each
 * use; every call does nothing while no file is open.
 */
#include "player/debug_file.h"

#include "player/file_layer.h"

namespace zanth {
namespace {

// The slot of the debug file, -1 when none is open.
int& DebugSlot() {
  static int slot = -1;
  return slot;
}

BufferedFile* DebugFile() { return DebugSlot() >= 0 ? FileInSlot(DebugSlot()) : nullptr; }

}  // namespace

bool DebugFileIsOpen() { return DebugFile() != nullptr; }

void DebugWrite(std::string_view text) {
  if (BufferedFile* f = DebugFile()) FileWriteBytes(f, text.data(), text.size());
}

void DebugFlush() {
  if (BufferedFile* f = DebugFile()) FileFlush(f, true);
}

void DebugFileClose() {
  if (BufferedFile* f = DebugFile()) FileClose(f);
  // Reset after closing, so that no later file opened in that slot is taken for the debug file.
  DebugSlot() = -1;
}

void DebugFileOpen(const std::string& name) {
  DebugFileClose();
  if (name.empty()) return;
  if (BufferedFile* f = FileCreate(kFileBufferBytes, name)) DebugSlot() = FileSlotOf(f);
}

}  // namespace zanth
