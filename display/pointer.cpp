/*
 * Draws a software pointer into the screen surface by saving the pixels beneath it, then copying
 * the image over them with one colour treated as transparent. The image is either a script bitmap
 * found by slot or a built-in arrow. The arrow's outline and inside colours come from the
 * palette's darkest and brightest entries, and it is rebuilt when PaletteGeneration changes. All
 * functions share one static PointerState. DrawPointer removes any earlier copy before drawing,
 * and drawing code calls RemovePointerIfOverlapping before changing pixels, so the saved pixels
 * match what lies beneath the pointer.
 */
#include "display/pointer.h"

#include <algorithm>

#include "display/bitmap.h"
#include "display/copy_rules.h"
#include "display/palette.h"
#include "display/surface.h"

namespace zanth {

bool SoftwarePointer = true;
int16_t PointerX = -1, PointerY = -1;

namespace {

// o outline, # inside, . outside; hot spot top-left.
constexpr const char* kArrow[19] = {
    "o.........", "oo........", "o#o.......", "o##o......", "o###o.....", "o####o....", "o#####o...",
    "o######o..", "o#######o.", "o########o", "o#####oooo", "o##o##o...", "o#o.o##o..", "oo..o##o..",
    ".....o##o.", ".....o##o.", "......o##o", "......o##o", ".......oo.",
};

// drawnX, drawnY and saveUnder describe the copy now on the surface; saveUnder has the size of the
// image last drawn.
struct PointerState {
  int imageSlot = -1;        // -1 = the arrow
  Bitmap arrow;
  uint8_t key = 1;
  uint32_t generation = 0xFFFFFFFF;  // PaletteGeneration the arrow's colours were chosen for
  bool drawn = false;
  uint32_t drawnX = 0, drawnY = 0;
  Bitmap saveUnder;
};

PointerState& P() {
  static PointerState p;
  return p;
}

void ChooseArrowColours(PointerState& p) {
  // Rebuilt only when the generation moved or the arrow was never built.
  if (p.generation == PaletteGeneration && !p.arrow.pixels.empty()) return;
  p.generation = PaletteGeneration;
  const uint8_t d = DarkestEntry(ScreenPalette), b = BrightestEntry(ScreenPalette);
  // For d = 0 or 1 the key is the smallest of 0, 1 and 2 that equals neither d nor b; e.g. d = 0,
  // b = 1 gives 2.
  if (d == 0) p.key = b == 1 ? 2 : 1;
  else if (d == 1) p.key = b == 0 ? 2 : 0;
  else p.key = b == 1 ? 1 : 0;
  p.arrow.width = 10;
  p.arrow.height = 19;
  p.arrow.pixels.resize(190);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 10; ++x) {
      const char c = kArrow[y][x];
      // '.' pixels get the key, which DrawPointer passes as the transparent colour.
      p.arrow.pixels[size_t(y) * 10 + size_t(x)] = c == 'o' ? d : c == '#' ? b : p.key;
    }
}

const Bitmap* Image(PointerState& p) {
  if (p.imageSlot >= 0) {
    if (const Bitmap* b = BitmapInSlot(p.imageSlot)) return b;
    // A slot that no longer holds a bitmap is forgotten, so the arrow is used from then on.
    p.imageSlot = -1;
  }
  ChooseArrowColours(p);
  return &p.arrow;
}

}  // namespace

bool PointerDrawn() { return P().drawn; }

void MarkPointerNotDrawn() { P().drawn = false; }

void MarkPointerColoursStale() { P().generation = 0xFFFFFFFF; }

void RemovePointer() {
  PointerState& p = P();
  if (!p.drawn) return;
  // drawn is cleared first, so even with no surface or nothing saved the pointer ends up marked as
  // not drawn.
  p.drawn = false;
  if (!Screen || p.saveUnder.pixels.empty()) return;
  PutScreenImage(p.saveUnder.pixels.data(), 0, 0, p.saveUnder.width, p.saveUnder.height, p.saveUnder.width, p.drawnX,
                 p.drawnY);
}

void DrawPointer() {
  PointerState& p = P();
  if (!Screen || PointerX < 0 || PointerY < 0) return;
  // A copy already drawn at this position is left as it is, with no remove and redraw.
  if (p.drawn && p.drawnX == uint32_t(PointerX) && p.drawnY == uint32_t(PointerY)) return;
  RemovePointer();
  const Bitmap* image = Image(p);
  if (image->width == 0 || image->height == 0) return;
  // The save buffer is reallocated only when the image size changes.
  if (p.saveUnder.width != image->width || p.saveUnder.height != image->height) {
    p.saveUnder.width = image->width;
    p.saveUnder.height = image->height;
    p.saveUnder.pixels.assign(image->pixels.size(), 0);
  }
  const uint32_t x = uint32_t(PointerX), y = uint32_t(PointerY);
  // The pixels beneath are read before drawing so RemovePointer can restore them; both calls clip
  // at the surface's right and bottom edges.
  GetScreenImage(p.saveUnder.pixels.data(), 0, 0, image->width, image->height, image->width, x, y);
  PutScreenImageTransparent(image->pixels.data(), 0, 0, image->width, image->height, image->width, x, y,
                            p.imageSlot >= 0 ? 0 : p.key);
  p.drawn = true;
  p.drawnX = x;
  p.drawnY = y;
}

void RemovePointerIfOverlapping(int64_t x, int64_t y, int64_t w, int64_t h) {
  PointerState& p = P();
  if (!p.drawn || !SoftwarePointer) return;
  const Bitmap* image = Image(p);
  const int64_t px = PointerX, py = PointerY;
  // Half-open overlap in 64 bits; e.g. a 10x19 arrow at (10, 10) overlaps a 1x1 box at (19, 28)
  // but not one at (20, 10).
  if (px < x + w && x < px + int64_t(image->width) && py < y + h && y < py + int64_t(image->height)) RemovePointer();
}

void SetPointerImage(int bitmapSlot) {
  PointerState& p = P();
  // With the same slot, or no known position, only the slot is stored and the surface is
  // untouched.
  if (bitmapSlot == p.imageSlot || PointerX < 0 || PointerY < 0) {
    p.imageSlot = bitmapSlot;
    return;
  }
  RemovePointer();
  // The saved pixels belong to the old image, so they are dropped.
  p.saveUnder = Bitmap();
  p.imageSlot = bitmapSlot;
  if (!Screen) return;
  const Bitmap* image = Image(p);
  // Moves the position up or left so the new image fits; e.g. width 320, image width 32 turns x
  // 300 into 288.
  PointerX = int16_t(std::min<int64_t>(PointerX, std::max<int64_t>(0, int64_t(Screen->width) - image->width)));
  PointerY = int16_t(std::min<int64_t>(PointerY, std::max<int64_t>(0, int64_t(Screen->height) - image->height)));
}

void ClampPointer() {
  if (!Screen) return;
  const Bitmap* image = Image(P());
  // A zero-size image may go as far as the last pixel.
  const int64_t maxX = image->width ? int64_t(Screen->width) - image->width : int64_t(Screen->width) - 1;
  const int64_t maxY = image->height ? int64_t(Screen->height) - image->height : int64_t(Screen->height) - 1;
  PointerX = int16_t(std::clamp<int64_t>(PointerX, 0, std::max<int64_t>(maxX, 0)));
  PointerY = int16_t(std::clamp<int64_t>(PointerY, 0, std::max<int64_t>(maxY, 0)));
}

}  // namespace zanth
