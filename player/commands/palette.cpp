// Commands that read or write a palette, of the screen or of a bitmap.

#include <algorithm>
#include <cstring>

#include "display/bitmap.h"
#include "display/palette.h"
#include "display/pointer.h"
#include "display/surface.h"
#include "display/window.h"
#include "player/commands/commands.h"
#include "player/display_params.h"
#include "player/interpreter.h"
#include "player/params.h"

namespace zanth {

void Cmd_SCREENFADESPEED() { FadeSpeed = NeedNumber(); }

void Cmd_SCREENFADEOUTCLEAR() {
  NeedWindow();
  FadeOutScreen();
  NeedWindow();  // the window may have gone while fading
  // The colour parameter is read only after the fade has finished.
  const uint8_t colour = NeedColour();
  RemovePointer();
  // The fill is done row by row, with one byte per pixel for width bytes. The whole row pointer
  // comes from SurfaceRow rather than from one block.
  for (uint32_t y = 0; y < Screen->height; ++y) std::memset(SurfaceRow(Screen, y), colour, Screen->width);
  FlushAll(Screen);
}

void Cmd_SCREENPALETTELOCK() {
  const int32_t first = NeedNumber();
  const int32_t count = NeedNumber();
  const int32_t flag = NeedNumber();
  // A first index outside 0..255 changes nothing.
  if (first < 0 || first > 255) return;
  // A negative count is treated as 0, and the end is capped at 256. The sum is done in 64 bits so
  // it cannot overflow. For example, first 250 with count 10 locks 250..255.
  const int64_t end = std::min<int64_t>(int64_t(first) + std::max(count, 0), 256);
  for (int64_t i = first; i < end; ++i) PaletteLock[i] = flag != 0;
}

void Cmd_SCREENFORCEPALETTEZEROBLACK() {
  const int32_t flag = NeedNumber();
  // A non-zero flag zeroes entry 0's three bytes and locks that entry. Zero leaves its colour
  // alone but unlocks it. The palette is pushed to the screen in both cases.
  if (flag) std::memset(ScreenPalette, 0, 3);
  SetScreenPalette(Screen, ScreenPalette);
  PaletteLock[0] = flag != 0;
}

void Cmd_SCREENGETBRIGHTESTPALETTEINDEX() { StoreNumber(NeedVariable(), BrightestEntry(ScreenPalette)); }

void Cmd_SCREENGETDARKESTPALETTEINDEX() { StoreNumber(NeedVariable(), DarkestEntry(ScreenPalette)); }

void Cmd_BITMAPSETPALETTE() {
  Bitmap& b = NeedBitmap();
  // A bitmap with no palette, or one byte-for-byte equal to the screen's 768 bytes, leaves the
  // screen and PaletteGeneration untouched.
  if (!b.palette || std::memcmp(b.palette.get(), ScreenPalette, 768) == 0) return;
  CopyToScreenPalette(b.palette.get());
  SetScreenPalette(Screen, ScreenPalette);
  ++PaletteGeneration;
}

void Cmd_BITMAPGETPALETTE() { std::memcpy(NeedBitmap().EnsurePalette(), ScreenPalette, 768); }

void Cmd_BITMAPPALETTETOPALETTE() {
  Bitmap& destination = NeedBitmap();
  Bitmap& source = NeedBitmap();
  // Passing the same bitmap twice is a no-op, which also keeps memcpy from copying onto itself.
  if (&source == &destination) return;
  // A source with no palette leaves the destination with none as well.
  if (source.palette) std::memcpy(destination.EnsurePalette(), source.palette.get(), 768);
  else destination.palette.reset();
}

void Cmd_BITMAPSETPALETTEVALUE() {
  Bitmap& b = NeedBitmap();
  const int32_t index = NeedNumber();
  const int32_t value = NeedNumber();
  if (index < 0 || index > 255) return;  // outside the palette: nothing to change
  uint8_t* entry = b.EnsurePalette() + 3 * index;
  // The value is split low byte first. For example, 0x00FF8040 stores the bytes 0x40, 0x80 and
  // 0xFF.
  entry[0] = uint8_t(value);
  entry[1] = uint8_t(value >> 8);
  entry[2] = uint8_t(value >> 16);
}

void Cmd_BITMAPGETPALETTEVALUE() {
  const std::string variable = NeedVariable();
  Bitmap& b = NeedBitmap();
  const int32_t index = NeedNumber();
  int32_t value = 0;
  if (b.palette && index >= 0 && index <= 255) {
    const uint8_t* entry = b.palette.get() + 3 * index;
    // This packs the bytes back in the same order that BITMAPSETPALETTEVALUE uses. A missing
    // palette or an index outside 0..255 gives 0.
    value = entry[0] + entry[1] * 256 + entry[2] * 65536;
  }
  StoreNumber(variable, value);
}

void Cmd_BITMAPGETBRIGHTESTPALETTEINDEX() {
  const std::string variable = NeedVariable();
  Bitmap& b = NeedBitmap();
  // A bitmap without a palette answers 0.
  StoreNumber(variable, b.palette ? BrightestEntry(b.palette.get()) : 0);
}

void Cmd_BITMAPGETDARKESTPALETTEINDEX() {
  const std::string variable = NeedVariable();
  Bitmap& b = NeedBitmap();
  StoreNumber(variable, b.palette ? DarkestEntry(b.palette.get()) : 0);
}

void Cmd_BITMAPFADEINPALETTE() {
  Bitmap& b = NeedBitmap();
  if (!b.palette) return;
  // A fade needs the screen; without a window the palette is taken at once.
  if (!Screen) {
    CopyToScreenPalette(b.palette.get());
    ++PaletteGeneration;
    return;
  }
  FadeIn(b.palette.get());
}

}  // namespace zanth
