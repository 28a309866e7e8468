/*
 * Draws text from the current font into 8-bit pictures and puts it on Screen at the shared text
 * position. WriteTextOutput splits a text into runs that end before each newline or backspace, and
 * hands each run, or each control character alone, to PrintText. For a run of characters,
 * PrintText copies the screen under it, draws the glyphs over that copy with DrawTextString, puts
 * the copy back and advances the position in TextOutput().
 */
#include "display/text_output.h"

#include <algorithm>
#include <vector>

#include "display/font.h"
#include "display/pointer.h"
#include "display/surface.h"
#include "display/window.h"

namespace zanth {

void DrawTextString(std::string_view text, uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height,
                    int64_t x, int64_t y) {
  const Font& font = CurrentFont();
  const TextOutputState& t = TextOutput();
  const bool drawSet = t.colour != t.transparent;
  const bool drawClear = t.colour == t.transparent || t.background != t.transparent;
  for (uint32_t r = 0; r < font.height; ++r) {
    const int64_t py = y + r;
    if (py < 0 || py >= int64_t(height)) continue;
    uint8_t* row = pixels + size_t(py) * pitch;
    int64_t px = x;
    for (const char ch : text) {
      const uint8_t* bits = font.GlyphRow(static_cast<uint8_t>(ch), r);
      for (uint32_t c = 0; c < font.width; ++c, ++px) {
        if (px < 0 || px >= int64_t(width)) continue;
        // Glyph rows are packed high bit first, so column 10 tests 0x80 >> 2 = 0x20 in byte 1; a
        // null row counts every column as clear.
        const bool set = bits && (bits[c / 8] & (0x80 >> (c % 8)));
        if (set && drawSet) row[px] = t.colour;
        else if (!set && drawClear) row[px] = t.background;
      }
    }
  }
}

size_t PrintText(std::string_view text) {
  DisplaySurface* s = Screen;
  if (text.empty() || !s || !DisplayWindowExists()) return 0;
  const Font& font = CurrentFont();
  TextOutputState& t = TextOutput();
  const int64_t w = font.width, h = font.height;
  if (text[0] == '\n') {
    // There must be room for this line and one more: with 8-row cells on a 200-row surface, y 184
    // moves to 192 (184 + 16 = 200), while y 185 stays.
    if (int64_t(t.y) + 2 * h <= int64_t(s->height)) {
      t.x = int32_t(OriginX);
      t.y += int32_t(h);
    }
    return 0;
  }
  if (text[0] == '\b') {
    t.x = int32_t(std::max<int64_t>(int64_t(t.x) - w, 0));
    std::vector<uint8_t> cell(size_t(w * h), t.background);
    RemovePointerIfOverlapping(t.x, t.y, w, h);
    PutScreenImage(cell.data(), 0, 0, uint32_t(w), uint32_t(h), uint32_t(w), uint32_t(t.x), uint32_t(t.y));
    return 0;
  }
  if (t.x < 0 || t.y < 0 || t.x >= int32_t(s->width) || t.y >= int32_t(s->height)) return 0;
  size_t n = text.size();
  // Only whole characters that fit are kept: at x 300 on a 320-pixel surface with 8-pixel cells,
  // (320 - 300) / 8 = 2 are drawn.
  if (int64_t(t.x) + w * int64_t(n) > int64_t(s->width)) n = size_t((int64_t(s->width) - t.x) / w);
  if (n == 0) return 0;
  const uint32_t pictureWidth = uint32_t(w * int64_t(n));
  const uint32_t visibleRows = uint32_t(std::min<int64_t>(h, int64_t(s->height) - t.y));
  // The picture starts as the screen under it, so that pixels the colours
  // leave out keep what the screen shows.
  std::vector<uint8_t> picture(size_t(pictureWidth) * size_t(h), 0);
  GetScreenImage(picture.data(), 0, 0, pictureWidth, visibleRows, pictureWidth, uint32_t(t.x), uint32_t(t.y));
  DrawTextString(text.substr(0, n), picture.data(), pictureWidth, pictureWidth, uint32_t(h), 0, 0);
  RemovePointerIfOverlapping(t.x, t.y, pictureWidth, h);
  PutScreenImage(picture.data(), 0, 0, pictureWidth, visibleRows, pictureWidth, uint32_t(t.x), uint32_t(t.y));
  t.x += int32_t(pictureWidth);
  return n;
}

void WriteTextOutput(std::string_view text) {
  while (!text.empty()) {
    if (text[0] == '\n' || text[0] == '\b') {
      PrintText(text.substr(0, 1));
      text.remove_prefix(1);
      continue;
    }
    // find gives npos when a character is absent, so a run with neither control character takes
    // the rest of the text.
    const size_t end = std::min(text.find('\n'), text.find('\b'));
    PrintText(text.substr(0, end));
    text.remove_prefix(std::min(end, text.size()));
  }
}

}  // namespace zanth
