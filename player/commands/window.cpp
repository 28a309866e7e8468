// Commands of the graphics window: opening and closing it, the display kind,
// auto-pause.

#include "display/animation.h"
#include "display/pointer.h"
#include "display/window.h"
#include "player/commands/commands.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {

void Cmd_SCREENGRAPHICS() {
  const std::string variable = NeedVariable();
  const int32_t width = NeedNumber();
  const int32_t height = NeedNumber();
  if (SoftwarePointer && DisplayWindowExists()) RemovePointer();
  if (width == 0 || height == 0) ScriptErrorLine("  Zero dimension in command:\r\n    ");
  // A replaced surface takes the animations drawing into it along.
  DetachScreenOutputs();
  const bool ok = OpenGraphicsScreen(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  StoreNumber(variable, ok ? 1 : 0);
}

void Cmd_SCREENINFO() {
  const std::string variable = NeedVariable();
  SetVariable(variable, ScreenInfoText());
}

void Cmd_SCREENSETTINGS() { ApplyScreenSettings(NeedNumber()); }

void Cmd_SCREENTEXT() {
  TrimLeft(Interp().ParamText);
  DetachScreenOutputs();
  CloseDisplay();
  SetOutputDefaults();
  TextOutput().x = TextOutput().y = 0;
  OriginX = OriginY = 0;
}

void Cmd_SCREENWINDOWAUTOPAUSE() { AutoPause = NeedNumber() != 0; }

}  // namespace zanth
