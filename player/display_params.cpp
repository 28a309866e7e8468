/*
 * Reads display command parameters through NeedNumber, turning a handle into its bitmap or
 * animation record and slot, and stops the script with a fixed message when a handle names
 * nothing.
 */
#include "player/display_params.h"

#include "display/animation.h"
#include "display/bitmap.h"
#include "display/window.h"
#include "player/debug_file.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"

namespace zanth {

Bitmap& NeedBitmap(int& slot) {
  const int32_t handle = NeedNumber();
  Bitmap* b = BitmapFromHandle(handle);
  if (!b) ScriptErrorLine(kBadFrame);
  slot = handle - kBitmapHandleBase;
  return *b;
}

Bitmap& NeedBitmap() {
  int slot = 0;
  return NeedBitmap(slot);
}

AnimationSlot& NeedAnimation(int& slot) {
  const int32_t handle = NeedNumber();
  AnimationSlot* a = AnimationFromHandle(handle);
  if (!a) ScriptErrorLine(kBadAnimation);
  slot = handle - kAnimationHandleBase;
  return *a;
}

AnimationSlot& NeedAnimation() {
  int slot = 0;
  return NeedAnimation(slot);
}

void NeedWindow() {
  if (!DisplayWindowExists()) ScriptError(kNoWindowYet);
}

// The cast keeps the low eight bits: 300 gives 44 and -1 gives 255.
uint8_t NeedColour() { return static_cast<uint8_t>(NeedNumber()); }

void WriteListing(const std::string* lines, size_t count) {
  TrimLeft(Interp().ParamText);
  // With a debug file open the listing goes only there, with CRLF line ends and a flush; the
  // screen gets nothing.
  if (DebugFileIsOpen()) {
    DebugWrite("\r\n");
    for (size_t i = 0; i < count; ++i) DebugWrite(lines[i] + "\r\n");
    DebugFlush();
    return;
  }
  for (size_t i = 0; i < count; ++i) WriteTextOutput(lines[i] + "\n");
}

}  // namespace zanth
