#pragma once
// Drawing straight into the screen: boxes, lines, pixels, clearing. The
// coordinates already include the origin. Each primitive takes the software
// pointer off first where it overlaps what will change, and flushes the
// rectangle it changed. Without a surface nothing happens.

#include <cstdint>

namespace zanth {

// Every row set to colour; the whole surface flushed.
void ScreenClear(uint8_t colour);

// Nothing when x or y, taken unsigned, lies at or beyond the width or height
// (so negative values do nothing too); w and h (also taken unsigned) are cut
// at the right and bottom edges.
void ScreenFilledBox(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour);

// An end point coordinate at or beyond the width or height, taken unsigned
// (negative ones too), is replaced by width - 1 or height - 1.
void ScreenLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);

// The outline of exactly w x h pixels, (x, y) to (x + w - 1, y + h - 1);
// pixels outside the surface are left out.
void ScreenBox(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour);

// One pixel; outside the surface nothing is set and 0 is read.
void ScreenSetPixel(int32_t x, int32_t y, uint8_t colour);
uint8_t ScreenGetPixel(int32_t x, int32_t y);

}  // namespace zanth
