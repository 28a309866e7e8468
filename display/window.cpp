/*
 * Keeps the one graphics window with its surface, turns platform events into key codes, button
 * counts, mouse position and focus, and opens, reuses or closes the display. WindowState, reached
 * through W(), holds the platform window, the present path it was opened for, focus, the mouse
 * position in surface pixels and the text output state. OpenDisplay, PumpWindowMessages and
 * ResetDisplayState all call InstallPump, which installs OnEvent once. OpenDisplay assigns Screen
 * and ties it to the window; CloseDisplay clears both.
 */
#include "display/window.h"

#include <cstring>
#include <memory>

#include "decoder/clock.h"
#include "display/animation.h"
#include "display/bitmap.h"
#include "display/font.h"
#include "display/key_queue.h"
#include "display/mouse_areas.h"
#include "display/palette.h"
#include "display/pointer.h"
#include "display/snapshot.h"
#include "display/surface.h"
#include "display/window_message_box.h"
#include "platform/message_box.h"
#include "platform/events.h"
#include "platform/time.h"
#include "platform/window.h"

namespace zanth {

uint32_t DisplayFlags = 0x2000;
int32_t WindowX = -1, WindowY = -1;
std::string WindowTitle = "ZanthScript";
uint32_t OriginX = 0, OriginY = 0;
bool AutoPause = false;

namespace {

struct WindowState {
  std::unique_ptr<platform::Window> window;
  // OpenDisplay compares a new surface's path with this one and rebuilds the window when they
  // differ.
  platform::PresentPath path = platform::PresentPath::kStreamingTexture;
  bool focus = true;
  int32_t mouseX = -1, mouseY = -1;
  TextOutputState text;
};

WindowState& W() {
  static WindowState state;
  return state;
}

// The old window procedure's keyboard rules.
void KeyDown(const platform::Event& e) {
  const int32_t vk = e.virtualKey;
  const bool shift = e.modifiers & platform::kModShift, ctrl = e.modifiers & platform::kModCtrl;
  const bool alt = e.modifiers & platform::kModAlt;
  // F10 and Alt combinations are system keys.
  if (vk == 0x79) {
    QueueKey(alt ? 0xF7 : 0xD9);
    return;
  }
  // With Alt only F1 to F9 queue a code, 0x70 + 0x7E = 0xEE up to 0xF6; every other Alt key is
  // dropped.
  if (alt) {
    if (vk >= 0x70 && vk <= 0x78) QueueKey(uint8_t(vk + 0x7E));
    return;
  }
  // Shift is checked before Ctrl: 0x70 gives 0xD0 plain, 0xDA with Shift and 0xE4 with Ctrl.
  if (vk >= 0x70 && vk <= 0x79) {
    QueueKey(uint8_t(vk + (shift ? 0x6A : ctrl ? 0x74 : 0x60)));
  } else if ((vk >= 0x21 && vk <= 0x28) || vk == 0x2D || vk == 0x2E) {
    QueueKey(uint8_t(vk + 0x80));
  }
}

void OnEvent(const platform::Event& e, void*) {
  WindowState& w = W();
  using K = platform::EventKind;
  switch (e.kind) {
    case K::kQuit:
      // The system asked the program to end: the window goes, as after a quit message.
      CloseDisplay();
      return;
    case K::kWindowClose:
      if (w.window) QueueKey(kKeyCloseBox);
      return;
    case K::kKeyDown:
      if (w.window) KeyDown(e);
      return;
    case K::kKeyUp:
      return;
    case K::kCharacter:
      if (!w.window) return;
      // Character 9 with Shift is queued as 0x89, so it differs from a plain 9.
      if (e.character == 9 && (e.modifiers & platform::kModShift)) QueueKey(0x89);
      else QueueKey(uint8_t(e.character));
      return;
    case K::kMouseMove:
    case K::kMouseButtonDown:
    case K::kMouseButtonUp: {
      if (!w.window) return;
      int32_t sx = -1, sy = -1;
      // A position that maps to no surface pixel resets both coordinates to -1, which
      // MouseSurfaceX and MouseSurfaceY then report.
      if (e.x >= 0 && e.y >= 0 && w.window->ToSurface(e.x, e.y, sx, sy)) {
        w.mouseX = sx;
        w.mouseY = sy;
      } else {
        w.mouseX = w.mouseY = -1;
      }
      // Only releases are counted, button 1 as left and button 2 as right; presses and moves just
      // update the position.
      if (e.kind == K::kMouseButtonUp) {
        if (e.button == 1) ++LeftButtonUps;
        if (e.button == 2) ++RightButtonUps;
      }
      return;
    }
    case K::kFocusGained:
      w.focus = true;
      return;
    case K::kFocusLost:
      w.focus = false;
      return;
    case K::kExposed:
      if (w.window) w.window->Present(true);
      return;
  }
}

void InstallPump() {
  // Later calls return here, so they never put OnEvent back over a sink installed in between.
  static bool installed = false;
  if (installed) return;
  installed = true;
  platform::SetEventSink(&OnEvent, nullptr);
  platform::SetEventClock(&ZanthMilliseconds);
  // Where the system shows no box, the graphics window draws it.
  platform::SetWindowMessageBox(&AskInDisplayWindow);
}

platform::WindowOptions OptionsFor(const DisplaySurface& s, int32_t x, int32_t y, uint32_t flags) {
  platform::WindowOptions o;
  o.title = WindowTitle;
  o.width = s.width;
  o.height = s.height;
  o.x = x;
  o.y = y;
  o.fullScreen = s.fullScreen;
  o.caption = !(flags & kFlagNoCaption);
  o.border = !(flags & kFlagNoDialogFrame) || (flags & kFlagThinBorder);
  o.topmost = flags & kFlagTopmost;
  // The blitter wins over the kind: a surface with a blitter presents through kSixteenBit whatever
  // its kind.
  o.path = s.blitter                     ? platform::PresentPath::kSixteenBit
           : s.kind == kKindStandardDib ? platform::PresentPath::kPlainBuffer
                                        : platform::PresentPath::kStreamingTexture;
  return o;
}

}  // namespace

bool DisplayWindowExists() { return W().window != nullptr; }

bool DisplayHasFocus() {
  const WindowState& w = W();
  return w.window && w.focus && w.window->HasFocus();
}

bool AutoPauseEnabled() { return AutoPause; }

uint32_t KindFromFlags(uint32_t flags) {
  switch (flags & kFlagsKindMask) {
    case 22: return kKindFullScreen240;
    // Flags value 23 gives kind 2 only with kFlagSecondFullScreen; without it kind 3 is returned.
    case 23: return (flags & kFlagSecondFullScreen) ? uint32_t(kKindFullScreen200) : 3u;
    case 24: return kKindStandardDib;
    case 25: return kKindDibSection;
    default: return kKindAutomatic;
  }
}

bool OpenDisplay(uint32_t width, uint32_t height, int32_t x, int32_t y, uint32_t flags) {
  InstallPump();
  WindowState& w = W();
  // Reuse: opening 320 x 200 over a 640 x 480 surface keeps that size. Rows are cleared through
  // SurfaceRow because bottom-up surfaces store them reversed; the clear also erases a drawn
  // pointer, hence MarkPointerNotDrawn.
  if (w.window && Screen && width <= Screen->width && height <= Screen->height) {
    if (!(flags & kFlagKeepContents)) {
      for (uint32_t row = 0; row < Screen->height; ++row) std::memset(SurfaceRow(Screen, row), 0, Screen->width);
      MarkPointerNotDrawn();
      FlushAll(Screen);
    }
    PresentScreen();
    return true;
  }
  DisplaySurface* surface = CreateSurface(KindFromFlags(flags), width, height, !(flags & kFlagNoAcceleration));
  // A surface that reaches the screen another way needs a window made for it.
  if (w.window && surface && OptionsFor(*surface, x, y, flags).path != w.path) {
    DestroySurface(Screen);
    Screen = nullptr;
    w.window.reset();
  }
  // The old surface is destroyed before the new one is checked, so a failed CreateSurface or
  // Resize returns false with Screen null and the window kept.
  if (w.window) {
    DestroySurface(Screen);
    Screen = nullptr;
    MarkPointerNotDrawn();
    if (!surface) return false;
    if (surface->fullScreen != uint32_t(w.window->fullScreen())) w.window->SetFullScreen(surface->fullScreen);
    if (!w.window->Resize(surface->width, surface->height)) {
      DestroySurface(surface);
      return false;
    }
  } else {
    if (!surface) return false;
    // Recorded so the next OpenDisplay can tell whether a new surface still fits this window.
    w.path = OptionsFor(*surface, x, y, flags).path;
    w.window = platform::OpenWindow(OptionsFor(*surface, x, y, flags));
    if (!w.window) {
      DestroySurface(surface);
      return false;
    }
    w.focus = true;
    w.mouseX = w.mouseY = -1;
  }
  surface->window = w.window.get();
  Screen = surface;
  MarkPointerNotDrawn();
  FlushAll(Screen);
  PresentScreen();
  return true;
}

bool OpenGraphicsScreen(uint32_t width, uint32_t height) {
  if (!OpenDisplay(width, height, WindowX, WindowY, DisplayFlags)) return false;
  RemoveAllMouseAreas();
  SetPointerImage(-1);
  uint8_t palette[768];
  DefaultPalette(palette);
  CopyToScreenPalette(palette);
  SetScreenPalette(Screen, ScreenPalette);
  ++PaletteGeneration;
  // The origin centres the requested size in a surface that may be larger: 320 x 200 in a reused
  // 640 x 480 surface gives 160, 140; a kind 1 surface raised to 204 rows gives OriginY 2.
  OriginX = (Screen->width - width) / 2;
  OriginY = (Screen->height - height) / 2;
  SetOutputDefaults();
  TextOutput().x = int32_t(OriginX);
  TextOutput().y = int32_t(OriginY);
  FlushAll(Screen);
  PresentScreen();
  return true;
}

void CloseDisplay() {
  WindowState& w = W();
  if (Screen) {
    // Runs while the surface still exists, since it is given the surface itself.
    WriteSnapshotIfAsked(*Screen);
    DestroySurface(Screen);
    Screen = nullptr;
  }
  w.window.reset();
  w.mouseX = w.mouseY = -1;
  MarkPointerNotDrawn();
}

void PumpWindowMessages() {
  InstallPump();
  platform::PumpEvents();
  PresentScreen();
}

void SleepBriefly() { platform::SleepMs(1); }

std::string ScreenInfoText() {
  if (!Screen || !DisplayWindowExists()) return "";
  std::string info = DisplayKindName(Screen->kind);
  // Acceleration is named only once a flush has gone through the blitter.
  if (Screen->blitter && Screen->acceleratedUsed) info += " with accelerated blitting (" + AcceleratedModeName(*Screen) + ")";
  return info;
}

void ApplyScreenSettings(int32_t n) {
  // Bit 0x20 is stripped before the kind is read, so n = 0x22 chooses kind 2 with acceleration
  // off.
  const int32_t kind = n & ~0x20;
  if (kind == 0) {
    // Only bits 0 to 2 are cleared, so any previous kind value 22 to 25 becomes 0x18 = 24, which
    // KindFromFlags reads as kind 4.
    DisplayFlags = (DisplayFlags & ~7u) | 0x18;
  } else if (kind >= 1 && kind <= 4) {
    // n = 1 gives 22 (kind 1), 2 gives 23 (kind 2), 3 gives 24 (kind 4), 4 gives 25 (kind 5);
    // other values leave the kind bits as they were.
    DisplayFlags = (DisplayFlags & ~kFlagsKindMask) | uint32_t(21 + kind) | kFlagSecondFullScreen;
  }
  // Nothing here clears the bit; it stays set until ResetDisplayState restores DisplayFlags to
  // 0x2000.
  if (n & 0x20) DisplayFlags |= kFlagNoAcceleration;
}

platform::Window* DisplayPlatformWindow() { return W().window.get(); }

int32_t MouseSurfaceX() { return W().mouseX; }
int32_t MouseSurfaceY() { return W().mouseY; }

void SetMouseSurfacePosition(int32_t x, int32_t y) {
  WindowState& w = W();
  if (!w.window) return;
  w.mouseX = x;
  w.mouseY = y;
  w.window->WarpMouse(x, y);
}

TextOutputState& TextOutput() { return W().text; }

void SetOutputDefaults() {
  TextOutputState& t = TextOutput();
  t.colour = 7;
  t.background = 0;
  t.transparent = 0x80;
  MarkPointerColoursStale();
  MarkPointerNotDrawn();
}

void ResetDisplayState() {
  // CloseDisplay runs first, while Screen still exists, so a requested snapshot is written before
  // the rest is reset.
  CloseDisplay();
  InstallPump();
  platform::RestartScriptedInput();
  CloseAllAnimations();
  FreeAllBitmaps();
  ResetPaletteState();
  ClearKeyQueue();
  LeftButtonUps = RightButtonUps = 0;
  DisplayFlags = 0x2000;
  WindowX = WindowY = -1;
  WindowTitle = "ZanthScript";
  OriginX = OriginY = 0;
  AutoPause = false;
  PointerX = PointerY = -1;
  SetPointerImage(-1);
  ResetMouseAreas();
  UseBuiltinFont();
  TextOutput() = TextOutputState();
}

}  // namespace zanth
