/*
 * Waits for a key, a click, a timeout or the window's closing and reports it as a name such as
 * "ENTER", "ALT F3" or a mouse area's name, and reads a line of text echoed to the text output.
 * The polling loops pump window messages, do housekeeping and sleep 0 ms between passes; under
 * headless input they end the scripts with ScriptAbort once the scripted input is exhausted.
 * InputStringWindow draws a framed prompt box, reads the line in its field and puts back the
 * screen it covered.
 */
#include "player/input_wait.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "decoder/clock.h"
#include "display/bitmap.h"
#include "display/font.h"
#include "display/key_queue.h"
#include "display/mouse_areas.h"
#include "display/pointer.h"
#include "display/surface.h"
#include "display/text_output.h"
#include "display/window.h"
#include "platform/events.h"
#include "platform/time.h"
#include "player/interpreter.h"
#include "player/script_abort.h"

namespace zanth {
namespace {

// Nothing can answer a wait any more: the scripts end.
[[noreturn]] void InputRanOut() {
  std::fputs("ZanthScr: the scripted input has run out while the script waits for input; the script ends\n",
             stderr);
  std::fflush(stderr);
  throw ScriptAbort{};
}

// One pass of the pointer's upkeep; returns the name of a click, or "".
std::string ServicePointer() {
  // Without the software pointer or a window, the click counts are left for later.
  if (!SoftwarePointer || !DisplayWindowExists()) return "";
  const int32_t mx = MouseSurfaceX(), my = MouseSurfaceY();
  // Negative coordinates mean the mouse is off the surface: the pointer is removed and its
  // position set to -1, -1.
  if (mx >= 0 && my >= 0) {
    PointerX = int16_t(mx);
    PointerY = int16_t(my);
    ClampPointer();
  } else {
    RemovePointer();
    PointerX = PointerY = -1;
  }
  ChoosePointerImageAt(PointerX, PointerY);
  DrawPointer();
  // One release is taken per call, left before right; a left one over a mouse area gives that
  // area's name.
  if (LeftButtonUps > 0) {
    --LeftButtonUps;
    const MouseArea* hit = HitMouseArea(PointerX, PointerY);
    return hit ? hit->name : "LEFT MOUSE";
  }
  if (RightButtonUps > 0) {
    --RightButtonUps;
    return "RIGHT MOUSE";
  }
  return "";
}

}  // namespace

std::string KeyName(uint8_t code) {
  char text[16];
  switch (code) {
    case 8: case 127: return "BACKSPACE";
    case 9: return "TAB";
    case 10: case 13: return "ENTER";
    case 27: return "ESCAPE";
    case 32: return "SPACE";
    case 137: return "BACKTAB";
    case 161: return "PAGEUP";
    case 162: return "PAGEDOWN";
    case 163: return "END";
    case 164: return "HOME";
    case 165: return "LEFT";
    case 166: return "UP";
    case 167: return "RIGHT";
    case 168: return "DOWN";
    case 173: return "INSERT";
    case 174: return "DELETE";
    default: break;
  }
  // Function keys come in four runs of ten codes: 212 gives "F5", 240 gives "ALT F3"; any other
  // code is its own byte as a one-character name.
  if (code >= 208 && code <= 217) std::snprintf(text, sizeof text, "F%i", code - 207);
  else if (code >= 218 && code <= 227) std::snprintf(text, sizeof text, "SHIFT F%i", code - 217);
  else if (code >= 228 && code <= 237) std::snprintf(text, sizeof text, "CONTROL F%i", code - 227);
  else if (code >= 238 && code <= 247) std::snprintf(text, sizeof text, "ALT F%i", code - 237);
  else return std::string(1, char(code));
  return text;
}

std::string WaitForInput(int32_t timeoutMs) {
  const uint32_t start = ZanthMilliseconds();
  for (;;) {
    PumpWindowMessages();
    uint8_t code = 0;
    if (KeyQueueCount() > 0) {
      PumpWindowMessages();
      if (TakeKey(code)) return KeyName(code);
    }
    Housekeeping();
    platform::SleepMs(0);
    // A closed window answers as the close-box key, so the script sees it as input.
    if (!DisplayWindowExists()) return KeyName(kKeyCloseBox);
    std::string click = ServicePointer();
    if (!click.empty()) return click;
    // Below -1 the wait ends with "DELAY" after one pass, -1 waits without limit, and 0 or more is
    // the limit in milliseconds.
    if (timeoutMs < -1 || (timeoutMs >= 0 && ZanthMilliseconds() - start >= uint32_t(timeoutMs))) return "DELAY";
    // Only an endless wait with no key and no click pending gives up when headless input is
    // exhausted.
    if (timeoutMs == -1 && KeyQueueCount() == 0 && LeftButtonUps == 0 && RightButtonUps == 0 &&
        platform::HeadlessInputExhausted())
      InputRanOut();
  }
}

std::string ReadLine(const std::string& defaultText, int32_t maximum) {
  // A negative maximum allows no characters, so only an empty line can come back.
  const size_t most = size_t(std::max(maximum, 0));
  std::string line;
  for (;;) {
    PumpWindowMessages();
    uint8_t c = 0;
    if (!TakeKey(c)) {
      if (!DisplayWindowExists()) c = kKeyEscape;  // the window went away: as escape
      else if (platform::HeadlessInputExhausted()) InputRanOut();
      else {
        Housekeeping();
        platform::SleepMs(0);
        continue;
      }
    }
    // Code 8 erases the last character from the line and the screen; on an empty line it does
    // nothing.
    if (c == 8) {
      if (!line.empty()) {
        WriteTextOutput("\b");
        line.pop_back();
      }
    } else if (c == 13 && !line.empty()) {
      break;
    } else if (c == 27 || c == 13) {
      // Code 27, or Enter on an empty line: the default, cut to the maximum, replaces whatever was
      // typed and is echoed.
      line = defaultText.substr(0, most);
      WriteTextOutput(line);
      break;
    } else if (c >= 32 && c < 128) {
      if (line.size() < most) {
        line.push_back(char(c));
        WriteTextOutput(std::string(1, char(c)));
      }
    }
  }
  WriteTextOutput("\n");
  return line;
}

// Example with maximum 10, a 6-byte prompt and 8 by 16 cells: width 112, height 96, prompt at x
// 32, text at x 16, field from (12, 60) to (100, 80).
InputBoxLayout LayoutInputBox(int32_t maximum, size_t promptLength, int32_t cellW, int32_t cellH) {
  InputBoxLayout l{};
  const int64_t n = std::max<int64_t>(maximum, int64_t(promptLength));
  l.width = int32_t((n + 4) * cellW);
  l.height = 6 * cellH;
  l.promptX = int32_t((l.width - int64_t(promptLength) * cellW) / 2);
  l.promptY = 3 * cellH / 2;
  l.textX = int32_t((l.width - int64_t(maximum) * cellW) / 2);
  l.textY = 4 * cellH;
  l.fieldLeft = l.textX - cellW / 2;
  l.fieldTop = 4 * cellH - 4;
  l.fieldRight = int32_t(l.fieldLeft + int64_t(maximum + 1) * cellW);
  l.fieldBottom = 5 * cellH;
  return l;
}

std::string InputStringWindow(int32_t x, int32_t y, int32_t maximum, const std::string& prompt) {
  const Font& font = CurrentFont();
  maximum = std::clamp<int32_t>(maximum, 0, 255);
  const InputBoxLayout l = LayoutInputBox(maximum, prompt.size(), int32_t(font.width), int32_t(font.height));
  const int32_t screenW = Screen ? int32_t(Screen->width) : 0, screenH = Screen ? int32_t(Screen->height) : 0;
  // Centred in the window (the origin plays no part in a centred box).
  x = x == -1 ? (screenW - l.width) / 2 : (x & ~3);
  // -1 centres the box on that axis; a given x is rounded down to a multiple of 4, so 13 becomes
  // 12.
  if (y == -1) y = (screenH - l.height) / 2;

  // Only the part of the box on the screen is kept in memory (a big font and
  // a long prompt make a box far larger than the screen); the box's own
  // coordinates are shifted by (ox, oy) into that part.
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t(x) + l.width, screenW);
  const int64_t bottom = std::min<int64_t>(int64_t(y) + l.height, screenH);
  const uint32_t w = right > left ? uint32_t(right - left) : 0, h = bottom > top ? uint32_t(bottom - top) : 0;
  // ox and oy are 0 or negative: x = -20 gives left 0 and ox -20, so box column 20 falls on buffer
  // column 0.
  const int32_t ox = int32_t(x - left), oy = int32_t(y - top);
  std::vector<uint8_t> box(size_t(w) * h), saved(size_t(w) * h, 0);
  RemovePointer();
  GetScreenImage(saved.data(), 0, 0, w, h, w, uint32_t(left), uint32_t(top));

  TextOutputState& t = TextOutput();
  std::fill(box.begin(), box.end(), t.background);
  DrawBox(box.data(), w, w, h, ox + 1, oy + 1, l.width - 3, l.height - 3, t.colour);
  DrawTextString(prompt, box.data(), w, w, h, int64_t(ox) + l.promptX, int64_t(oy) + l.promptY);
  const int32_t fl = ox + l.fieldLeft, ft = oy + l.fieldTop, fr = ox + l.fieldRight, fb = oy + l.fieldBottom;
  DrawLine(box.data(), w, w, h, fl, ft, fr, ft, t.colour);
  DrawLine(box.data(), w, w, h, fr, ft, fr, fb, t.colour);
  DrawLine(box.data(), w, w, h, fr, fb, fl, fb, t.colour);
  DrawLine(box.data(), w, w, h, fl, fb, fl, ft, t.colour);
  PutScreenImage(box.data(), 0, 0, w, h, w, uint32_t(left), uint32_t(top));

  // The text cursor is moved into the field so ReadLine echoes there; it is not put back
  // afterwards.
  t.x = int32_t(int64_t(x) + l.textX);
  t.y = int32_t(int64_t(y) + l.textY);
  std::string line = ReadLine("", maximum);
  PutScreenImage(saved.data(), 0, 0, w, h, w, uint32_t(left), uint32_t(top));
  return line;
}

}  // namespace zanth
