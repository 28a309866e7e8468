/*
 * Keeps the script's bitmaps in a fixed table of owned slots and implements the drawing
 * primitives. AllocBitmap fills the lowest empty slot, and FreeBitmap or FreeAllBitmaps destroy a
 * slot's bitmap, so any pointer returned by BitmapFromHandle or BitmapInSlot is valid only until
 * its slot is freed. CopyBitmap clips and then hands row pointers to CopyRect; DrawBox and
 * DrawLine both end in DrawLineRows.
 */
#include "display/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/copy_rules.h"

namespace zanth {
namespace {

std::array<std::unique_ptr<Bitmap>, kBitmapSlots>& Slots() {
  static std::array<std::unique_ptr<Bitmap>, kBitmapSlots> slots;
  return slots;
}

constexpr uint64_t kMaxBitmapBytes = uint64_t{64} << 20;

}  // namespace

uint8_t* Bitmap::EnsurePalette() {
  if (!palette) {
    palette = std::make_unique<uint8_t[]>(769);
    std::memset(palette.get(), 0, 769);
  }
  return palette.get();
}

int AllocBitmap(uint32_t width, uint32_t height) {
  // The product is taken in 64 bits so a huge size such as 70000 x 70000 cannot wrap below the
  // limit; a zero width or height passes and gives an empty pixel vector.
  if (uint64_t{width} * height > kMaxBitmapBytes) return -1;
  auto& slots = Slots();
  for (int i = 0; i < kBitmapSlots; ++i) {
    if (slots[i]) continue;
    auto b = std::make_unique<Bitmap>();
    b->width = width;
    b->height = height;
    b->pixels.resize(size_t{width} * height);
    slots[i] = std::move(b);
    return i;
  }
  return -1;
}

Bitmap* BitmapFromHandle(int64_t handle) {
  // Handles 9000..9127 map to slots 0..127; a handle in range whose slot is empty yields null.
  if (handle < kBitmapHandleBase || handle >= kBitmapHandleBase + kBitmapSlots) return nullptr;
  return Slots()[size_t(handle - kBitmapHandleBase)].get();
}

Bitmap* BitmapInSlot(int slot) { return slot >= 0 && slot < kBitmapSlots ? Slots()[size_t(slot)].get() : nullptr; }

void FreeBitmap(int slot) {
  if (slot >= 0 && slot < kBitmapSlots) Slots()[size_t(slot)].reset();
}

void FreeAllBitmaps() {
  for (auto& b : Slots()) b.reset();
}

void CopyBitmap(CopyRule rule, const Bitmap& src, Bitmap& dst, uint32_t x, uint32_t y, uint8_t key,
                const Bitmap* other) {
  // The mask or background is read at the source's offset, so its size must match the source
  // exactly.
  if (rule == CopyRule::kMask || rule == CopyRule::kMerge) {
    if (!other || other->width != src.width || other->height != src.height) return;
  }
  uint32_t srcX = 0, srcY = 0, dstX = 0, dstY = 0, w = 0, h = 0;
  // The destination covers the source, so (x, y) places the source in it; e.g. a 100-wide source
  // into a 320-wide destination at x = 300 copies w = min(100, 20) = 20 columns.
  if (dst.width >= src.width && dst.height >= src.height) {
    if (x >= dst.width || y >= dst.height) return;
    dstX = x;
    dstY = y;
    w = std::min(src.width, dst.width - x);
    h = std::min(src.height, dst.height - y);
  } else {
    if (x >= src.width || y >= src.height) return;
    srcX = x;
    srcY = y;
    w = std::min(std::min(src.width, dst.width), src.width - x);
    h = std::min(std::min(src.height, dst.height), src.height - y);
  }
  if (w == 0 || h == 0) return;
  const size_t offset = size_t{srcY} * src.width + srcX;
  CopySource source{src.pixels.data() + offset, ptrdiff_t(src.width), other ? other->pixels.data() + offset : nullptr};
  CopyRect(rule, source, dst.pixels.data() + size_t{dstY} * dst.width + dstX, ptrdiff_t(dst.width), w, h, key);
}

void DrawLine(uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1, uint8_t colour) {
  DrawLineRows(pixels, ptrdiff_t(pitch), width, height, x0, y0, x1, y1, colour);
}

void DrawLineRows(uint8_t* topRow, ptrdiff_t rowStep, uint32_t width, uint32_t height, int32_t x0, int32_t y0,
                  int32_t x1, int32_t y1, uint8_t colour) {
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int64_t dx = std::llabs(int64_t(x1) - x0), dy = int64_t(y1) - y0;
  const int s = x1 > x0 ? 1 : -1;
  int64_t x = x0, y = y0;
  auto plot = [&] {
    if (x >= 0 && y >= 0 && x < int64_t(width) && y < int64_t(height)) topRow[ptrdiff_t(y) * rowStep + ptrdiff_t(x)] = colour;
  };
  // Steep lines step y every pixel and x by the error term, shallow ones the reverse; e.g. (0,0)
  // to (3,1) starts with d = -1 and plots (0,0), (1,0), (2,1), (3,1).
  if (dx <= dy) {
    int64_t d = 2 * dx - dy;
    for (int64_t i = 0; i <= dy; ++i) {
      plot();
      if (d >= 0) {
        x += s;
        d += 2 * (dx - dy);
      } else {
        d += 2 * dx;
      }
      ++y;
    }
  } else {
    int64_t d = 2 * dy - dx;
    for (int64_t i = 0; i <= dx; ++i) {
      plot();
      if (d >= 0) {
        ++y;
        d += 2 * (dy - dx);
      } else {
        d += 2 * dy;
      }
      x += s;
    }
  }
}

void DrawBox(uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height, int32_t x, int32_t y, int32_t w,
             int32_t h, uint8_t colour) {
  DrawLine(pixels, pitch, width, height, x, y, x + w, y, colour);
  DrawLine(pixels, pitch, width, height, x + w, y, x + w, y + h, colour);
  DrawLine(pixels, pitch, width, height, x + w, y + h, x, y + h, colour);
  DrawLine(pixels, pitch, width, height, x, y + h, x, y, colour);
}

void FillBox(uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height, int32_t x, int32_t y, int32_t w,
             int32_t h, uint8_t colour) {
  // Clipping in 64 bits keeps x + w from overflowing; a negative w or h gives x1 <= x0 or y1 <= y0
  // and nothing is filled. E.g. x = -5, w = 10 fills columns 0..4.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(x) + w, width), y1 = std::min<int64_t>(int64_t(y) + h, height);
  if (x1 <= x0 || y1 <= y0) return;
  for (int64_t r = y0; r < y1; ++r) std::memset(pixels + size_t(r) * pitch + size_t(x0), colour, size_t(x1 - x0));
}

}  // namespace zanth
