#pragma once
// Looks for the message box that the player draws in its own window
// (display/message_box_picture.h) on the screen of an Xvfb test: the box the
// player would draw for a request is rendered here the same way and compared
// pixel for pixel with the screen at its place in the window. Links
// zanth_display and zanth_test_x11.

#include <string>
#include <vector>

#include "display/message_box_picture.h"
#include "platform/message_box.h"
#include "tests/support/xvfb_session.h"

namespace zthtest {

struct BoxOnScreen {
  platform::MessageBoxRequest request;
  zanth::MessageBoxLayout layout;
  ScreenRect window;  // the window's inside on the screen
  // The screen rectangle of the whole box and the centre of a button.
  ScreenRect Box() const { return {window.x + layout.box.x, window.y + layout.box.y, layout.box.w, layout.box.h}; }
  void ButtonCentre(size_t i, int& x, int& y) const {
    const platform::Rect& b = layout.buttons.at(i);
    x = layout.box.x + (b.x + b.w / 2) * layout.unit;
    y = layout.box.y + (b.y + b.h / 2) * layout.unit;
  }
  // True when the screen shows exactly the box with the default button's focus.
  bool Shown() const {
    const std::vector<uint32_t> want = zanth::DrawMessageBox(request, layout, request.defaultIndex, -1);
    return GrabScreen(Box()) == want;
  }
};

// The box the player draws for the request in `window` (as it lies now).
inline BoxOnScreen ExpectedBox(unsigned long window, const platform::MessageBoxRequest& request) {
  BoxOnScreen b;
  b.request = request;
  b.window = WindowRect(window);
  b.layout = zanth::LayOutMessageBox(request, b.window.w, b.window.h);
  return b;
}

// The pixels of `after` that differ from `before` outside the rectangle
// (relative to the window) are counted: 0 when the picture around the box
// was left alone.
inline size_t ChangedOutside(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int width,
                             const platform::Rect& inside) {
  size_t changed = 0;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const int x = int(i % size_t(width)), y = int(i / size_t(width));
    const bool in = x >= inside.x && x < inside.x + inside.w && y >= inside.y && y < inside.y + inside.h;
    if (!in && before[i] != after[i]) ++changed;
  }
  return changed;
}

}  // namespace zthtest
