/*
 * Draws primitives straight into the Screen surface's 8-bit pixels and flushes the changed
 * rectangle to the window. Each function first takes the software pointer off where it overlaps
 * the area it touches, so the pointer's saved pixels match what lies beneath it. Pixels are
 * reached through SurfaceRow, so bottom-up storage is handled by row addressing alone. Lines go
 * through DrawLineRows with the surface's row step. FlushClipped trims flush rectangles that may
 * reach past the edges.
 */
#include "display/screen_draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/bitmap.h"
#include "display/pointer.h"
#include "display/surface.h"

namespace zanth {
namespace {

// Flushes the part of (x, y, w, h) that lies on the surface.
void FlushClipped(DisplaySurface* s, int64_t x, int64_t y, int64_t w, int64_t h) {
  // Example: x = -5, w = 10 on a 320-wide surface flushes columns 0 to 4.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(x + w, s->width), y1 = std::min<int64_t>(y + h, s->height);
  if (x1 <= x0 || y1 <= y0) return;
  FlushRect(s, 0, 0, uint32_t(x0), uint32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0));
}

void Line(DisplaySurface* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
  // Starting at visual row 0 with SurfaceRowStep lets DrawLineRows walk rows in either storage
  // order; it is given the surface's width and height as bounds.
  DrawLineRows(SurfaceRow(s, 0), SurfaceRowStep(s), s->width, s->height, x0, y0, x1, y1, colour);
}

bool Inside(const DisplaySurface* s, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && uint32_t(x) < s->width && uint32_t(y) < s->height;
}

}  // namespace

void ScreenClear(uint8_t colour) {
  DisplaySurface* s = Screen;
  if (!s) return;
  // The whole surface changes, so the pointer is taken off without an overlap test.
  RemovePointer();
  for (uint32_t y = 0; y < s->height; ++y) std::memset(SurfaceRow(s, y), colour, s->width);
  FlushAll(s);
}

void ScreenFilledBox(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour) {
  DisplaySurface* s = Screen;
  // A negative x or y becomes a huge unsigned value and fails the same test as an overlarge one.
  if (!s || uint32_t(x) >= s->width || uint32_t(y) >= s->height) return;
  // Example: x = 300, w = 50 on width 320 gives cw = 20.
  const uint32_t cw = std::min(uint32_t(w), s->width - uint32_t(x));
  const uint32_t ch = std::min(uint32_t(h), s->height - uint32_t(y));
  if (cw == 0 || ch == 0) return;
  RemovePointerIfOverlapping(x, y, cw, ch);
  for (uint32_t r = 0; r < ch; ++r) std::memset(SurfaceRow(s, uint32_t(y) + r) + x, colour, cw);
  FlushRect(s, 0, 0, uint32_t(x), uint32_t(y), cw, ch);
}

void ScreenLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
  DisplaySurface* s = Screen;
  if (!s || s->width == 0 || s->height == 0) return;
  // The overlap test uses the line's bounding box before clamping, 1 wider than the coordinate
  // difference because both end points are drawn.
  RemovePointerIfOverlapping(std::min(x0, x1), std::min(y0, y1), std::llabs(int64_t(x1) - x0) + 1,
                             std::llabs(int64_t(y1) - y0) + 1);
  // Example: x1 = 400 on width 320 makes the line end at column 319.
  auto clampX = [&](int32_t v) { return uint32_t(v) >= s->width ? int32_t(s->width - 1) : v; };
  auto clampY = [&](int32_t v) { return uint32_t(v) >= s->height ? int32_t(s->height - 1) : v; };
  x0 = clampX(x0);
  x1 = clampX(x1);
  y0 = clampY(y0);
  y1 = clampY(y1);
  Line(s, x0, y0, x1, y1, colour);
  // The flush covers the bounding box of the clamped end points.
  FlushClipped(s, std::min(x0, x1), std::min(y0, y1), std::llabs(int64_t(x1) - x0) + 1,
               std::llabs(int64_t(y1) - y0) + 1);
}

void ScreenBox(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour) {
  DisplaySurface* s = Screen;
  if (!s) return;
  RemovePointerIfOverlapping(x, y, w, h);
  // Computed in 64 bits before narrowing; w = 1 makes right equal x, giving a single column.
  const int32_t right = int32_t(int64_t(x) + w - 1), bottom = int32_t(int64_t(y) + h - 1);
  Line(s, x, y, right, y, colour);
  Line(s, right, y, right, bottom, colour);
  Line(s, right, bottom, x, bottom, colour);
  Line(s, x, bottom, x, y, colour);
  // The flush is trimmed because the outline may lie partly off the surface.
  FlushClipped(s, x, y, w, h);
}

void ScreenSetPixel(int32_t x, int32_t y, uint8_t colour) {
  DisplaySurface* s = Screen;
  if (!s || !Inside(s, x, y)) return;
  RemovePointerIfOverlapping(x, y, 1, 1);
  SurfaceRow(s, uint32_t(y))[x] = colour;
  // Only the one changed pixel is flushed.
  FlushRect(s, 0, 0, uint32_t(x), uint32_t(y), 1, 1);
}

uint8_t ScreenGetPixel(int32_t x, int32_t y) {
  DisplaySurface* s = Screen;
  if (!s || !Inside(s, x, y)) return 0;
  // The pointer is part of the picture only for the eye: read what lies under it.
  RemovePointerIfOverlapping(x, y, 1, 1);
  return SurfaceRow(s, uint32_t(y))[x];
}

}  // namespace zanth
