#pragma once
// What tests do on a private X server (tests/support/xvfb_server.h) as a
// person would: find a window by its title, read the screen's pixels, press
// keys and click with xdotool. Links X11 (the library zanth_test_x11); the X
// headers stay inside xvfb_session.cpp, since their macros clash with names
// elsewhere.

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/xvfb_server.h"

namespace zthtest {

// What a shell command printed on standard output.
std::string ShellOutput(const std::string& command);

// The first window whose title matches the regular expression (xdotool
// search --name), waiting up to timeoutMs for it to appear; 0 when none did.
unsigned long WaitForWindow(const std::string& titlePattern, int timeoutMs = 10000);

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where a window's inside lies on the screen; w = h = 0 when it is unknown.
ScreenRect WindowRect(unsigned long window);

// The screen's pixels of a rectangle, row by row, 0x00RRGGBB; empty when
// they cannot be read.
std::vector<uint32_t> GrabScreen(const ScreenRect& r);

// Writes the whole screen to ZANTH_TEST_SCREENSHOTS/<name>.png (import from
// ImageMagick) when that variable names a folder, for a person to look at;
// nothing otherwise.
void SaveScreenshot(const std::string& name);

// Gives the window the input focus and sends it keys (xdotool key names,
// e.g. "Return", "y", "shift+Tab").
void PressKeys(unsigned long window, const std::string& keys);

// Moves the pointer to (x, y) inside the window and clicks the left button.
void ClickAt(unsigned long window, int x, int y);

// Moves the pointer to the screen's top-left corner (off a centred window).
void MovePointerAway();

// Polls `condition` every 50 ms until it holds or timeoutMs passes.
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = 10000) {
  for (int waited = 0;; waited += 50) {
    if (condition()) return true;
    if (waited >= timeoutMs) return false;
    usleep(50000);
  }
}

}  // namespace zthtest
