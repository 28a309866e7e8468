#pragma once
// Bitmaps: the script's off-screen 8-bit pictures in 128 numbered slots
// (script handles 9000 + slot), and the drawing primitives they share with
// the screen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zanth {

struct Bitmap {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;              // width x height, rows top to bottom, pitch = width
  std::unique_ptr<uint8_t[]> palette;       // 768 bytes of red, green, blue, or none
  uint8_t* Row(uint32_t y) { return pixels.data() + size_t{y} * width; }
  const uint8_t* Row(uint32_t y) const { return pixels.data() + size_t{y} * width; }
  // The palette, made (all zero) when missing.
  uint8_t* EnsurePalette();
};

constexpr int kBitmapSlots = 128;
constexpr int32_t kBitmapHandleBase = 9000;

// A new bitmap of that size (pixels not cleared) in the lowest empty slot;
// its slot, or -1 when all are used or the size is beyond 64 MiB.
int AllocBitmap(uint32_t width, uint32_t height);
// The bitmap of a script handle, null when the handle is out of range or empty.
Bitmap* BitmapFromHandle(int64_t handle);
Bitmap* BitmapInSlot(int slot);
// Empties a slot (nothing when empty).
void FreeBitmap(int slot);
// Empties every slot (program end).
void FreeAllBitmaps();

// Copies source into destination at (x, y) by a rule (display/copy_rules.h),
// with the placement rules of BITMAPTOBITMAP: a destination at least as big
// receives the whole source at (x, y), cut at its edges; a smaller one is
// filled from the source's rectangle at (x, y). Mask and background must have
// the source's size, else nothing happens.
enum class CopyRule;
void CopyBitmap(CopyRule rule, const Bitmap& source, Bitmap& destination, uint32_t x, uint32_t y, uint8_t key = 0,
                const Bitmap* maskOrBackground = nullptr);

// Bresenham line from (x0, y0) to (x1, y1), both ends drawn. Points outside
// width x height are not drawn.
void DrawLine(uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1, uint8_t colour);

// The same on rows `rowStep` bytes apart from the top row (negative for a
// picture stored bottom row first).
void DrawLineRows(uint8_t* topRow, ptrdiff_t rowStep, uint32_t width, uint32_t height, int32_t x0, int32_t y0,
                  int32_t x1, int32_t y1, uint8_t colour);

// Four lines: the outline of a (w + 1) x (h + 1) box.
void DrawBox(uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height, int32_t x, int32_t y, int32_t w,
             int32_t h, uint8_t colour);

// h rows of w pixels from (x, y), clipped to width x height.
void FillBox(uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height, int32_t x, int32_t y, int32_t w,
             int32_t h, uint8_t colour);

}  // namespace zanth
