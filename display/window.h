#pragma once
// The player's graphics window as the rest of the player sees it: one window
// with its surface (display/surface.h), opened by SCREENGRAPHICS and closed
// by SCREENTEXT, a script error or the program's end.
//
// Scripts never see the window's scale: every coordinate here is a surface
// pixel. Window events become key codes (display/key_queue.h), button
// counters, the mouse position and focus in PumpWindowMessages.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class Window;
}

namespace zanth {

// DisplayFlags bits (SCREENSETTINGS; read by SCREENGRAPHICS).
constexpr uint32_t kFlagsKindMask = 0x1F;        // 22 kind 1, 23 (+0x100) kind 2, 24 kind 4, 25 kind 5, else automatic
constexpr uint32_t kFlagNoAcceleration = 0x20;
constexpr uint32_t kFlagSecondFullScreen = 0x100;
constexpr uint32_t kFlagNoCaption = 0x200;
constexpr uint32_t kFlagKeepContents = 0x1000;
constexpr uint32_t kFlagNoDialogFrame = 0x4000;
constexpr uint32_t kFlagThinBorder = 0x8000;
constexpr uint32_t kFlagTopmost = 0x10000;

extern uint32_t DisplayFlags;      // 0x2000 at start
extern int32_t WindowX, WindowY;   // -1 = centred
extern std::string WindowTitle;    // "ZanthScript"
extern uint32_t OriginX, OriginY;  // added to every drawing command's coordinates
extern bool AutoPause;

// True while the graphics window exists.
bool DisplayWindowExists();
// True when the window has the input focus (false without a window).
bool DisplayHasFocus();
// Set by SCREENWINDOWAUTOPAUSE: the interpreter waits while the window lacks focus.
bool AutoPauseEnabled();

// The display kind a flags word selects (0 automatic, 1, 2, 3, 4 or 5).
uint32_t KindFromFlags(uint32_t flags);

// Creates the window and its surface, or re-uses them: a surface at least
// width x height is kept (cleared unless kFlagKeepContents), else replaced.
// x, y = -1 centre the window. False when the kind cannot be set up (an
// existing window then stays, without a surface).
bool OpenDisplay(uint32_t width, uint32_t height, int32_t x, int32_t y, uint32_t flags);

// SCREENGRAPHICS's work after the pointer is removed: OpenDisplay with the
// window settings, then the arrow pointer, the default palette (locked
// entries kept), the origin centring width x height in the surface and the
// output defaults. False when the display could not be opened.
bool OpenGraphicsScreen(uint32_t width, uint32_t height);

// Writes the snapshot (ZANTH_SNAPSHOT), destroys the window and its surface;
// nothing when none exists.
void CloseDisplay();

// Handles every pending window and input event and presents what changed.
void PumpWindowMessages();

// Gives up the processor briefly inside a wait loop.
void SleepBriefly();

// What SCREENINFO reports: the kind's name (empty without a window).
std::string ScreenInfoText();

// SCREENSETTINGS n: chooses the display kind of later SCREENGRAPHICS.
void ApplyScreenSettings(int32_t n);

// The platform window (null without one), for window commands.
platform::Window* DisplayPlatformWindow();

// The mouse position in surface pixels, -1 when outside the window or unknown.
int32_t MouseSurfaceX();
int32_t MouseSurfaceY();

// Puts the mouse at a surface pixel (MOUSESETXY): the position the next
// input wait sees, and the system pointer moved there.
void SetMouseSurfacePosition(int32_t x, int32_t y);

// Text output state shared with the text commands.
struct TextOutputState {
  uint8_t colour = 7, background = 0, transparent = 0x80;
  int32_t x = 0, y = 0;
};
TextOutputState& TextOutput();

// Text colour 7, background 0, transparent colour 0x80, pointer colours stale
// and pointer not drawn.
void SetOutputDefaults();

// Writes text at the text position of the graphics window, as TEXT does
// ("\n" starts a new line). Only called while the window exists.
void WriteTextOutput(std::string_view text);

// Program start: the window settings, slots of animations and bitmaps,
// palettes and the key queue as a new run finds them.
void ResetDisplayState();

}  // namespace zanth
