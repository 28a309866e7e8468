// Commands of the mouse: named areas with their stack, the pointer's
// position, and whether there is a mouse.

#include "display/bitmap.h"
#include "display/mouse_areas.h"
#include "display/pointer.h"
#include "display/window.h"
#include "player/commands/commands.h"
#include "player/display_params.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/variables.h"

namespace zanth {
namespace {

void RemoveDrawnPointer() {
  if (SoftwarePointer && DisplayWindowExists()) RemovePointer();
}

}  // namespace

void Cmd_MOUSEADD() {
  const std::string name = NeedNonEmptyParameter();
  const int32_t x = int32_t(uint32_t(NeedNumber()) + OriginX);
  const int32_t y = int32_t(uint32_t(NeedNumber()) + OriginY);
  const int32_t width = NeedNumber();
  const int32_t height = NeedNumber();
  const int32_t cursor = NeedNumber();
  int slot = -1;
  if (cursor != 0) {
    if (!BitmapFromHandle(cursor)) ScriptErrorLine(kBadFrame);
    slot = cursor - kBitmapHandleBase;
  }
  if (!AddMouseArea(name, x, y, width, height, slot)) ScriptErrorLine("  Could not add mouse area in command:\r\n    ");
}

void Cmd_MOUSEAREA() {
  const std::string variable = NeedVariable();
  const MouseArea* hit = HitMouseArea(PointerX, PointerY);
  SetVariable(variable, hit ? hit->name : "");
}

void Cmd_MOUSEMODE() { NeedNumber(); }

void Cmd_MOUSEPOP() {
  RemoveDrawnPointer();
  // A pop without a matching push leaves the areas as they are.
  PopMouseAreas();
}

void Cmd_MOUSEPRESENT() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, SoftwarePointer ? 1 : 0);
}

void Cmd_MOUSEPUSHANDREMOVEALL() {
  RemoveDrawnPointer();
  // Beyond 32 levels the areas are still all removed, without a way back.
  if (!PushMouseAreas()) RemoveAllMouseAreas();
}

void Cmd_MOUSEREMOVE() { RemoveMouseArea(NeedNonEmptyParameter()); }

void Cmd_MOUSEREMOVEALL() { RemoveAllMouseAreas(); }

void Cmd_MOUSESETXY() {
  const int32_t x = int32_t(uint32_t(NeedNumber()) + OriginX);
  const int32_t y = int32_t(uint32_t(NeedNumber()) + OriginY);
  PointerX = int16_t(x);
  PointerY = int16_t(y);
  ClampPointer();
  SetMouseSurfacePosition(x, y);
}

void Cmd_MOUSEX() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(PointerX) - int32_t(OriginX));
}

void Cmd_MOUSEY() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(PointerY) - int32_t(OriginY));
}

}  // namespace zanth
