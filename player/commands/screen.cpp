// Commands that draw straight into the screen, read its size and pixels, set
// the drawing origin, place and name the window, and sound a tone.

#include <memory>

#include "decoder/clock.h"
#include "display/screen_draw.h"
#include "display/surface.h"
#include "display/window.h"
#include "platform/time.h"
#include "platform/tone.h"
#include "platform/window.h"
#include "player/commands/commands.h"
#include "player/display_params.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/variables.h"

namespace zanth {
namespace {

// (x, y) of a drawing command: read and moved by the origin.
void NeedPoint(int32_t& x, int32_t& y) {
  x = int32_t(uint32_t(NeedNumber()) + OriginX);
  y = int32_t(uint32_t(NeedNumber()) + OriginY);
}

// Reads x, y, w, h and a colour.
struct BoxParams {
  int32_t x, y, w, h;
  uint8_t colour;
};
BoxParams NeedBox() {
  BoxParams b{};
  NeedPoint(b.x, b.y);
  b.w = NeedNumber();
  b.h = NeedNumber();
  b.colour = NeedColour();
  return b;
}

}  // namespace

void Cmd_SCREENADJUSTXY() {
  const int32_t x = NeedNumber();
  const int32_t y = NeedNumber();
  OriginX = uint32_t(x);
  OriginY = uint32_t(y);
  TextOutput().x = x;
  TextOutput().y = y;
}

void Cmd_SCREENCLEAR() {
  NeedWindow();
  ScreenClear(NeedColour());
}

void Cmd_SCREENFILLEDBOX() {
  NeedWindow();
  const BoxParams b = NeedBox();
  ScreenFilledBox(b.x, b.y, b.w, b.h, b.colour);
}

void Cmd_SCREENBOX() {
  NeedWindow();
  const BoxParams b = NeedBox();
  ScreenBox(b.x, b.y, b.w, b.h, b.colour);
}

void Cmd_SCREENLINE() {
  NeedWindow();
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  NeedPoint(x0, y0);
  NeedPoint(x1, y1);
  ScreenLine(x0, y0, x1, y1, NeedColour());
}

void Cmd_SCREENSETPIXEL() {
  NeedWindow();
  int32_t x = 0, y = 0;
  NeedPoint(x, y);
  ScreenSetPixel(x, y, NeedColour());
}

void Cmd_SCREENGETPIXEL() {
  NeedWindow();
  const std::string variable = NeedVariable();
  int32_t x = 0, y = 0;
  NeedPoint(x, y);
  StoreNumber(variable, ScreenGetPixel(x, y));
}

void Cmd_SCREENWIDTH() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, DisplayWindowExists() && Screen ? int32_t(Screen->width) : 80);
}

void Cmd_SCREENHEIGHT() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, DisplayWindowExists() && Screen ? int32_t(Screen->height) : 25);
}

void Cmd_SCREENWINDOWHASFOCUS() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, DisplayWindowExists() && Screen && DisplayHasFocus() ? 1 : 0);
}

void Cmd_SCREENWINDOWHWND() {
  const std::string variable = NeedVariable();
  const platform::Window* w = DisplayPlatformWindow();
  // The window's identifier; an in-memory window has none of its own, and
  // scripts take 0 for "no window", so it answers 1.
  StoreNumber(variable, w ? int32_t(w->id() ? w->id() : 1) : 0);
}

void Cmd_SCREENWINDOWHPAL() {
  NeedWindow();
  const std::string variable = NeedVariable();
  // There is no system palette object here; the palette counts as made once
  // something was shown, and its number is a fixed non-zero value.
  constexpr int32_t kPaletteHandle = 0x0808;
  StoreNumber(variable, Screen && Screen->shown ? kPaletteHandle : 0);
}

void Cmd_SCREENWINDOWPOS() {
  const int32_t x = NeedNumber();
  const int32_t y = NeedNumber();
  WindowX = x;
  WindowY = y;
  if (platform::Window* w = DisplayPlatformWindow()) w->SetPosition(x, y);
}

void Cmd_SCREENWINDOWTITLE() {
  const std::string title = NeedParameter();
  WindowTitle = title;
  if (platform::Window* w = DisplayPlatformWindow()) {
    w->SetTitle(title);
  } else if (title.empty()) {
    DisplayFlags |= kFlagNoCaption;
  } else {
    DisplayFlags &= ~kFlagNoCaption;
  }
}

void Cmd_SCREENWINDOWBORDER() {
  const int32_t n = NeedNumber();
  DisplayFlags &= ~(kFlagNoDialogFrame | kFlagThinBorder);
  if (n == 1) DisplayFlags |= kFlagNoDialogFrame | kFlagThinBorder;
  else if (n == 2) DisplayFlags |= kFlagNoDialogFrame | kFlagNoCaption;
}

void Cmd_SOUND() {
  const int32_t frequency = NeedNumber();
  const int32_t duration = NeedNumber();
  if (duration <= 0) return;
  // The tone sounds while the window and the sound tracks are kept serviced;
  // without a sound device the command only waits.
  const std::unique_ptr<platform::Tone> tone = platform::StartTone(uint32_t(frequency), uint32_t(duration));
  const uint32_t start = ZanthMilliseconds();
  while (ZanthMilliseconds() - start < uint32_t(duration)) {
    Housekeeping();
    platform::SleepMs(0);
  }
}

}  // namespace zanth
