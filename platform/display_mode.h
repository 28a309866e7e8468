#pragma once
// The desktop resolution a script asks for.
//
// Old programs switched the whole desktop to a small mode (640 x 480 ...) so
// that their window filled the screen. A modern desktop is not switched: the
// mode is emulated. While one is in force, Desktop() reports its size, and
// the SDL window covers the whole screen showing a desktop of that size,
// scaled with its aspect kept, with the picture at its place on it. The
// user's real desktop is never changed, so nothing needs restoring if the
// program dies.

#include <cstdint>

namespace platform {

struct DisplayMode {
  uint32_t width = 0, height = 0;  // 0 x 0: the desktop's own mode
  bool emulated() const { return width != 0; }
};

// 0 restores the desktop's own mode; 1 to 4 set 640 x 400, 640 x 480,
// 800 x 600 and 1024 x 768. True when the mode is set; any other number
// changes nothing and gives false.
bool SetDisplayResolution(uint32_t n);

DisplayMode CurrentDisplayMode();

// Raised by every change of the mode, so that open windows notice one.
uint32_t DisplayModeChanges();

}  // namespace platform
