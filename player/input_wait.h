#pragma once
// Waiting for the user: keys and clicks by name, the line editor and the
// framed input box.

#include <cstdint>
#include <string>

namespace zanth {

// The name scripts see for a key code ("ENTER", "F5", "SHIFT F5", "a" ...).
std::string KeyName(uint8_t code);

// Waits for a key or a click, keeping the window, the pointer and the sound
// serviced, and returns its name: a key name, the name of the mouse area
// clicked, "LEFT MOUSE" (a left click outside every area), "RIGHT MOUSE", or
// "DELAY" once timeoutMs has passed (-1 waits without limit; other negative
// values end at once). Keys come before clicks. When the window goes away
// during the wait the answer is the close request ("ALT F4"). A wait without
// limit in a headless run whose scripted input has run out ends the scripts
// (a note goes to stderr), since nothing could ever answer it.
std::string WaitForInput(int32_t timeoutMs);

// The line editor: typed characters 32..127 are appended (up to `maximum`)
// and echoed through the text output, backspace takes the last one back,
// enter ends the line, escape (or enter on an empty line) gives the
// default text (cut to `maximum`) instead. A line feed is written at the end.
std::string ReadLine(const std::string& defaultText, int32_t maximum);

// The framed input box at screen position (x, y) (-1 centres on that axis;
// other x are rounded down to a multiple of 4): the prompt over an input
// field of `maximum` characters; the screen under the box comes back after
// the line has been read.
std::string InputStringWindow(int32_t x, int32_t y, int32_t maximum, const std::string& prompt);

// Geometry of the framed input box, in box pixels, for a font cell of
// cellW x cellH.
struct InputBoxLayout {
  int32_t width, height;                   // (max(maximum, prompt length) + 4) cells by 6 cell heights
  int32_t promptX, promptY;                // the prompt, centred, its top 1.5 cell heights down
  int32_t textX, textY;                    // where typing starts
  int32_t fieldLeft, fieldTop, fieldRight, fieldBottom;  // the field's outline corners
};
InputBoxLayout LayoutInputBox(int32_t maximum, size_t promptLength, int32_t cellW, int32_t cellH);

}  // namespace zanth
