#pragma once
// The picture of a message box that the program draws in its own window when
// the system cannot show one: a title bar, the icon, the text in the built-in
// font and a row of buttons, in the colours of the classic desktop. Layout,
// drawing and hit testing only; the waiting is in window_message_box.h.
//
// The box is laid out in design pixels (one font pixel) and shown `unit`
// window pixels per design pixel, so that it grows with the window as the
// picture does. Everything here is in window pixels (the unit of event
// positions) unless said otherwise.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/window.h"

namespace zanth {

struct MessageBoxLayout {
  int32_t unit = 1;                   // window pixels per design pixel
  platform::Rect box;                 // the whole box in the window
  // The parts, in design pixels from the box's top-left:
  int32_t width = 0, height = 0;      // the box
  platform::Rect titleBar;
  platform::Rect icon;                // w = 0 without an icon
  int32_t textX = 0, textY = 0;       // the first line's top-left
  std::vector<std::string> lines;     // the text, wrapped to the box
  std::vector<platform::Rect> buttons;
};

// Lays the box out for a window of clientWidth x clientHeight: centred, the
// text wrapped at blanks (a word longer than a line is cut) to fit the
// window, lines that do not fit below dropped. A window too small for the
// box gets it at one design pixel per window pixel, cut at the edges.
MessageBoxLayout LayOutMessageBox(const platform::MessageBoxRequest& request, int32_t clientWidth,
                                  int32_t clientHeight);

// The box's pixels, box.w x box.h, 0x00RRGGBB. `focus` is the button with
// the keyboard focus (drawn with the dark frame of the default button),
// `pressed` the button held down by the mouse; -1 for none.
std::vector<uint32_t> DrawMessageBox(const platform::MessageBoxRequest& request, const MessageBoxLayout& layout,
                                     int focus, int pressed);

// The button under window pixel (x, y); -1 when none is.
int MessageBoxButtonAt(const MessageBoxLayout& layout, int32_t x, int32_t y);

// The button whose label starts with the letter of a key (virtual key 'A' to
// 'Z', either case of the label); -1 when none does.
int MessageBoxButtonForLetter(const platform::MessageBoxRequest& request, int32_t virtualKey);

// Splits text into lines of at most maxChars characters: at each "\n", and
// at blanks where a line would be longer (the blank is dropped); a word
// longer than a line is cut.
std::vector<std::string> WrapMessageText(std::string_view text, size_t maxChars);

}  // namespace zanth
