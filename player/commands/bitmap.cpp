// Commands on bitmaps: allocation, drawing, copies between bitmaps and to
// and from the screen, listing.

#include <algorithm>
#include <cstring>

#include "decoder/row_ops.h"
#include "display/animation.h"
#include "display/bitmap.h"
#include "display/copy_rules.h"
#include "display/pointer.h"
#include "display/surface.h"
#include "display/window.h"
#include "player/commands/commands.h"
#include "player/display_params.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {
namespace {

// Pixel (min(x, width - 1), min(y, height - 1)) with unsigned minimum, so that
// negative coordinates reach the last column or row.
uint8_t* ClampedPixel(Bitmap& b, int32_t x, int32_t y) {
  // An empty bitmap has no pixel to return, and without this test width - 1 would wrap to
  // 4294967295 so the minimum would clamp nothing. For width 10, x = 25 gives column 9, and x = -3
  // becomes 4294967293 and also gives column 9.
  if (b.width == 0 || b.height == 0) return nullptr;
  const uint32_t cx = std::min<uint32_t>(uint32_t(x), b.width - 1);
  const uint32_t cy = std::min<uint32_t>(uint32_t(y), b.height - 1);
  return b.Row(cy) + cx;
}

// Parameters are read in this order: destination, source, the third bitmap only for the mask and
// merge rules, x, y, and a colour for every rule except the plain one.
void CopyBetween(CopyRule rule, bool withOther) {
  Bitmap& destination = NeedBitmap();
  Bitmap& source = NeedBitmap();
  Bitmap* other = withOther ? &NeedBitmap() : nullptr;
  const int32_t x = NeedNumber();
  const int32_t y = NeedNumber();
  // A plain copy reads no colour parameter, so its script line is one parameter shorter and 0 is
  // passed in its place.
  const uint8_t key = rule == CopyRule::kPlain ? 0 : NeedColour();
  // A bitmap copied onto itself reads a copy, so that rows written first are
  // not read again.
  Bitmap sourceCopy, otherCopy;
  const Bitmap* from = &source;
  if (&source == &destination) {
    sourceCopy.width = source.width;
    sourceCopy.height = source.height;
    sourceCopy.pixels = source.pixels;
    from = &sourceCopy;
  }
  // The third bitmap gets the same treatment when it is also the destination. A source that is
  // only the same as the third bitmap needs no copy, since both are only read.
  if (other == &destination) {
    otherCopy.width = other->width;
    otherCopy.height = other->height;
    otherCopy.pixels = other->pixels;
    other = &otherCopy;
  }
  // Casting makes negative positions arrive as large unsigned values, e.g. -1 as 4294967295.
  CopyBitmap(rule, *from, destination, uint32_t(x), uint32_t(y), key, other);
}

// Screen position of a command's (x, y): the origin added.
void ToScreen(int32_t& x, int32_t& y) {
  x += int32_t(OriginX);
  y += int32_t(OriginY);
}

void PutOnScreen(CopyRule rule, const Bitmap& b, int32_t x, int32_t y, uint8_t key, const Bitmap* other) {
  // Nothing is drawn for an empty bitmap, and the pointer is left where it is.
  if (b.width == 0 || b.height == 0) return;
  // The pointer is taken off, as in BITMAPFROMSCREEN, wherever it overlaps the rectangle the
  // bitmap will cover, before any pixel is drawn.
  RemovePointerIfOverlapping(x, y, b.width, b.height);
  // Only the mask and merge rules read the third bitmap. The calling commands have already checked
  // that it has the same size as b.
  const uint8_t* o = other ? other->pixels.data() : nullptr;
  switch (rule) {
    case CopyRule::kPlain:
      // Each call passes the whole bitmap: source corner (0, 0), its full size, and its width
      // again as the length of a row.
      PutScreenImage(b.pixels.data(), 0, 0, b.width, b.height, b.width, uint32_t(x), uint32_t(y));
      break;
    case CopyRule::kTransparent:
      PutScreenImageTransparent(b.pixels.data(), 0, 0, b.width, b.height, b.width, uint32_t(x), uint32_t(y), key);
      break;
    case CopyRule::kMask:
      PutScreenImageMask(b.pixels.data(), 0, 0, b.width, b.height, b.width, uint32_t(x), uint32_t(y), key, o);
      break;
    case CopyRule::kMerge:
      PutScreenImageMerge(b.pixels.data(), 0, 0, b.width, b.height, b.width, uint32_t(x), uint32_t(y), key, o);
      break;
  }
}

}  // namespace

void Cmd_BITMAPALLOC() {
  const std::string variable = NeedVariable();
  const int32_t width = NeedNumber();
  const int32_t height = NeedNumber();
  // A negative size is refused without calling AllocBitmap. Either failure stores 0, while slot 2
  // is stored as kBitmapHandleBase + 2.
  const int slot = width < 0 || height < 0 ? -1 : AllocBitmap(uint32_t(width), uint32_t(height));
  StoreNumber(variable, slot < 0 ? 0 : kBitmapHandleBase + slot);
}

void Cmd_BITMAPFREE() {
  const std::string variable = NeedVariable();
  const std::string value = GetVariable(variable);
  // A variable that does not hold a number gives handle 0, which then goes through the same check
  // as any other handle.
  const int32_t handle = IsNumberText(value) ? TextToNumber(value) : 0;
  if (!BitmapFromHandle(handle)) ScriptErrorLine(kBadFrame);
  const int slot = handle - kBitmapHandleBase;
  // Animations drawing into it stop before its pixels go.
  DetachBitmapOutputs(slot);
  FreeBitmap(slot);
  // The variable is emptied, so the script no longer holds the freed handle.
  SetVariable(variable, "");
}

void Cmd_BITMAPWIDTH() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(NeedBitmap().width));
}

void Cmd_BITMAPHEIGHT() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(NeedBitmap().height));
}

void Cmd_BITMAPCLEAR() {
  Bitmap& b = NeedBitmap();
  // The bitmap is read on the line before, so the colour is the second parameter whatever order
  // fill's arguments are evaluated in.
  std::fill(b.pixels.begin(), b.pixels.end(), NeedColour());
}

void Cmd_BITMAPCHANGECOLOR() {
  Bitmap& b = NeedBitmap();
  const uint8_t from = NeedColour();
  const uint8_t to = NeedColour();
  ZanthReplaceByte(b.pixels.data(), b.pixels.size(), from, to);
}

void Cmd_BITMAPSETPIXEL() {
  Bitmap& b = NeedBitmap();
  const int32_t x = NeedNumber();
  const int32_t y = NeedNumber();
  const uint8_t colour = NeedColour();
  // A null pixel, from an empty bitmap, means nothing is written.
  if (uint8_t* p = ClampedPixel(b, x, y)) *p = colour;
}

void Cmd_BITMAPGETPIXEL() {
  const std::string variable = NeedVariable();
  Bitmap& b = NeedBitmap();
  const int32_t x = NeedNumber();
  const int32_t y = NeedNumber();
  const uint8_t* p = ClampedPixel(b, x, y);
  // An empty bitmap reads as colour 0.
  StoreNumber(variable, p ? *p : 0);
}

void Cmd_BITMAPLINE() {
  Bitmap& b = NeedBitmap();
  // Declarators in one declaration are initialised in order, so the parameters are read as x0, y0,
  // x1, y1. The colour comes last.
  const int32_t x0 = NeedNumber(), y0 = NeedNumber(), x1 = NeedNumber(), y1 = NeedNumber();
  DrawLine(b.pixels.data(), b.width, b.width, b.height, x0, y0, x1, y1, NeedColour());
}

void Cmd_BITMAPBOX() {
  Bitmap& b = NeedBitmap();
  const int32_t x = NeedNumber(), y = NeedNumber(), w = NeedNumber(), h = NeedNumber();
  DrawBox(b.pixels.data(), b.width, b.width, b.height, x, y, w, h, NeedColour());
}

void Cmd_BITMAPFILLEDBOX() {
  Bitmap& b = NeedBitmap();
  const int32_t x = NeedNumber(), y = NeedNumber(), w = NeedNumber(), h = NeedNumber();
  FillBox(b.pixels.data(), b.width, b.width, b.height, x, y, w, h, NeedColour());
}

void Cmd_BITMAPFROMSCREEN() {
  NeedWindow();
  Bitmap& b = NeedBitmap();
  int32_t x = NeedNumber();
  int32_t y = NeedNumber();
  ToScreen(x, y);
  // The test comes after the origin is added. So x = -5 with OriginX 10 is accepted and reads from
  // column 5.
  if (x < 0 || y < 0) return;  // the rectangle must lie on the surface
  // The pointer is not part of the picture.
  RemovePointerIfOverlapping(x, y, b.width, b.height);
  // The whole bitmap is overwritten with the screen rectangle of its own size at (x, y).
  GetScreenImage(b.pixels.data(), 0, 0, b.width, b.height, b.width, uint32_t(x), uint32_t(y));
}

void Cmd_BITMAPLIST() {
  NeedWindow();
  std::vector<std::string> lines;
  // Empty slots are skipped, and each listed number is the handle a script uses for that slot.
  for (int slot = 0; slot < kBitmapSlots; ++slot) {
    const Bitmap* b = BitmapInSlot(slot);
    if (!b) continue;
    lines.push_back("Number: " + NumberToText(kBitmapHandleBase + slot) + "  Width: " + NumberToText(int32_t(b->width)) +
                    "  Height: " + NumberToText(int32_t(b->height)));
  }
  WriteListing(lines.data(), lines.size());
}

// Only the mask and merge forms read a third bitmap parameter.
void Cmd_BITMAPTOBITMAP() { CopyBetween(CopyRule::kPlain, false); }
void Cmd_BITMAPTOBITMAPTRANS() { CopyBetween(CopyRule::kTransparent, false); }
void Cmd_BITMAPTOBITMAPMASK() { CopyBetween(CopyRule::kMask, true); }
void Cmd_BITMAPTOBITMAPMERGE() { CopyBetween(CopyRule::kMerge, true); }

void Cmd_BITMAPTOSCREEN() {
  NeedWindow();
  Bitmap& b = NeedBitmap();
  int32_t x = NeedNumber();
  int32_t y = NeedNumber();
  ToScreen(x, y);
  PutOnScreen(CopyRule::kPlain, b, x, y, 0, nullptr);
}

void Cmd_BITMAPTOSCREENTRANS() {
  NeedWindow();
  Bitmap& b = NeedBitmap();
  int32_t x = NeedNumber();
  int32_t y = NeedNumber();
  const uint8_t key = NeedColour();
  ToScreen(x, y);
  PutOnScreen(CopyRule::kTransparent, b, x, y, key, nullptr);
}

void Cmd_BITMAPTOSCREENMASK() {
  NeedWindow();
  // Unlike the bitmap-to-bitmap copies, the mask comes first, then x and y, then the bitmap to
  // draw, then the colour.
  Bitmap& mask = NeedBitmap();
  int32_t x = NeedNumber();
  int32_t y = NeedNumber();
  Bitmap& b = NeedBitmap();
  const uint8_t key = NeedColour();
  // A size mismatch draws nothing and reports no error. It is tested after every parameter has
  // been read, so the line's parameters are used up either way.
  if (mask.width != b.width || mask.height != b.height) return;
  ToScreen(x, y);
  PutOnScreen(CopyRule::kMask, b, x, y, key, &mask);
}

void Cmd_BITMAPTOSCREENMERGE() {
  NeedWindow();
  Bitmap& background = NeedBitmap();
  int32_t x = NeedNumber();
  int32_t y = NeedNumber();
  Bitmap& b = NeedBitmap();
  const uint8_t key = NeedColour();
  // Same rule as for the mask: the background must match the bitmap in both width and height, or
  // nothing is drawn.
  if (background.width != b.width || background.height != b.height) return;
  ToScreen(x, y);
  PutOnScreen(CopyRule::kMerge, b, x, y, key, &background);
}

}  // namespace zanth
