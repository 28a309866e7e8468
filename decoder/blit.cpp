// The blitter object, its tables and the eight drawing modes, with the plain
// row kernels that the SIMD ones must match.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "decoder/allocator.h"
#include "decoder/blit_kernels.h"
#include "decoder/blitter.h"
#include "decoder/zanth.h"

namespace zanth {
namespace {

// Copies the two bytes of v with memcpy, so the destination may have any alignment.
void Store16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }

void Double8(uint8_t* dest, const uint8_t* source, uint32_t width) {
  // Each source index goes to two neighbouring bytes, so a row of width pixels fills 2 * width
  // bytes.
  for (uint32_t i = 0; i < width; ++i) dest[2 * i] = dest[2 * i + 1] = source[i];
}
void Convert16(uint8_t* dest, const uint8_t* source, uint32_t width, const uint16_t* colours) {
  for (uint32_t i = 0; i < width; ++i) Store16(dest + 2 * i, colours[source[i]]);
}
void Double16(uint8_t* dest, const uint8_t* source, uint32_t width, const uint16_t* colours) {
  for (uint32_t i = 0; i < width; ++i) {
    Store16(dest + 4 * i, colours[source[i]]);
    // Both halves of a 4-byte pair get the same colour; for example, pixel 3 writes bytes 12 to
    // 15.
    Store16(dest + 4 * i + 2, colours[source[i]]);
  }
}
// Source pixels equal to key are transparent, and the destination byte keeps its value.
void Keyed(uint8_t* dest, const uint8_t* source, uint32_t width, uint8_t key) {
  for (uint32_t i = 0; i < width; ++i)
    if (source[i] != key) dest[i] = source[i];
}
// Unlike Keyed, every destination byte is written, and the background fills in where the source
// holds key.
void KeyedOver(uint8_t* dest, const uint8_t* source, const uint8_t* background, uint32_t width, uint8_t key) {
  for (uint32_t i = 0; i < width; ++i) dest[i] = source[i] != key ? source[i] : background[i];
}
// The test is on mask, not on the source: dest takes the source byte wherever mask differs from
// key.
void Masked(uint8_t* dest, const uint8_t* source, const uint8_t* mask, uint32_t width, uint8_t key) {
  for (uint32_t i = 0; i < width; ++i)
    if (mask[i] != key) dest[i] = source[i];
}

}  // namespace

const BlitKernels& ScalarBlitKernels() {
  // The initialiser follows BlitKernels' field order, simd flag first. As a function-local static
  // it is built once and stays valid for the whole program.
  static const BlitKernels kernels{false, Double8, Convert16, Double16, Keyed, KeyedOver, Masked};
  return kernels;
}

const BlitKernels& ChosenBlitKernels() {
  // The SSE2 set is tried only when ZanthMMXMode(2) returns 1. If Sse2BlitKernels returns null,
  // the plain set is used, so the result is never null.
  if (ZanthMMXMode(2) == 1) {
    if (const BlitKernels* simd = Sse2BlitKernels()) return *simd;
  }
  return ScalarBlitKernels();
}

}  // namespace zanth

using zanth::BlitKernels;

// Holds the mode and kernel set fixed at creation, plus the palette and the tables RebuildTables
// derives from it.
struct ZanthBlitter {
  uint32_t flags = 0;
  uint32_t mode = 0;
  bool sixteen = false;
  bool is565 = false;
  bool keepsPalette = false;
  bool smoothing = false;
  // Makes the first ZanthBlitterPalette call store and rebuild even when its entries equal the
  // zeroed starting palette.
  bool noPaletteYet = true;
  uint32_t paletteChanges = 0;
  const BlitKernels* kernels = nullptr;
  uint8_t palette[256][3] = {};
  // Holds the 16-bit colour of each index. It is filled only in 16-bit modes and is read by the
  // 16-bit kernels and the smooth16 diagonal.
  uint16_t colours[256] = {};
  // T[a][b] at a * 256 + b; 8-bit indices in mode 3, 16-bit colours in mode 9.
  uint8_t* smooth8 = nullptr;
  uint16_t* smooth16 = nullptr;
};

namespace {

// Indexed by mode. Entries 4 and 5 are never reached, since mode is a size of 0-3 plus 0 or 6.
constexpr const char* kModeNames[10] = {
    "8-bit 1x", "8-bit 2x", "8-bit 2x Interlaced", "8-bit 2x Smoothing", "", "",
    "16-bit 1x", "16-bit 2x", "16-bit 2x Interlaced", "16-bit 2x Smoothing",
};

uint16_t Pack(bool is565, uint32_t r, uint32_t g, uint32_t b) {
  // Keeps the top bits of each 8-bit component at shifts 11, 5, 0 for 5-6-5 and 10, 5, 0 for
  // 5-5-5. For example, (255, 128, 0) packs to 0xFC00 in 5-6-5.
  return static_cast<uint16_t>(is565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                     : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// The entry nearest to (r, g, b) by squared distance. `byRed` lists the
// entries by increasing red (ties in index order), so the search can stop as
// soon as red alone is farther than the best found.
uint8_t Nearest(const uint8_t (&palette)[256][3], const std::array<uint8_t, 256>& byRed, int r, int g, int b) {
  // Starts above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry checked
  // always becomes the best.
  int best = 262144;
  uint8_t bestIndex = 0;
  for (uint8_t index : byRed) {
    const int dr = palette[index][0] - r;
    const int dr2 = dr * dr;
    // An entry at or above the target red means every later entry is at least as far in red, so
    // the search ends. An entry below the target may be followed by closer reds, so it is only
    // skipped.
    if (dr2 >= best) {
      if (palette[index][0] >= r) break;
      continue;
    }
    const int dg = palette[index][1] - g, db = palette[index][2] - b;
    const int d = dr2 + dg * dg + db * db;
    // The strict comparison keeps, among equal distances, the first entry in byRed order: lowest
    // red, then lowest index.
    if (d < best) {
      best = d;
      bestIndex = index;
    }
  }
  return bestIndex;
}

void RebuildTables(ZanthBlitter& b) {
  const auto& p = b.palette;
  // The colours must be filled before smooth16, whose diagonal copies them.
  if (b.sixteen) {
    for (int i = 0; i < 256; ++i) b.colours[i] = Pack(b.is565, p[i][0], p[i][1], p[i][2]);
  }
  if (b.smooth16) {
    for (int x = 0; x < 256; ++x) {
      for (int y = 0; y < 256; ++y) {
        // Off the diagonal, each component is the sum of the two halved components; for example,
        // reds 3 and 5 give 1 + 2 = 3.
        b.smooth16[x * 256 + y] = x == y ? b.colours[x]
                                         : Pack(b.is565, (p[x][0] >> 1) + (p[y][0] >> 1), (p[x][1] >> 1) + (p[y][1] >> 1),
                                                (p[x][2] >> 1) + (p[y][2] >> 1));
      }
    }
  }
  if (b.smooth8) {
    std::array<uint8_t, 256> byRed;
    for (int i = 0; i < 256; ++i) byRed[i] = static_cast<uint8_t>(i);
    // stable_sort keeps equal reds in index order, which Nearest's tie rule depends on.
    std::stable_sort(byRed.begin(), byRed.end(), [&](uint8_t l, uint8_t r) { return p[l][0] < p[r][0]; });
    for (int x = 0; x < 256; ++x) {
      // T[x][x] is x itself, so a smoothed block's bottom-right pixel is the source index.
      b.smooth8[x * 256 + x] = static_cast<uint8_t>(x);
      // The table is symmetric, so each pair is searched once and stored twice, giving 32640
      // Nearest calls.
      for (int y = x + 1; y < 256; ++y) {
        // The averages truncate; for example, reds 10 and 13 give 11.
        const uint8_t n = Nearest(p, byRed, (p[x][0] + p[y][0]) / 2, (p[x][1] + p[y][1]) / 2, (p[x][2] + p[y][2]) / 2);
        b.smooth8[x * 256 + y] = b.smooth8[y * 256 + x] = n;
      }
    }
  }
}

// Smoothing: each source pixel becomes a 2 x 2 block blended with its left
// and upper neighbours inside the rectangle.
template <typename Pixel>
void DrawSmooth(const ZanthBlitter& b, uint8_t* dest, ptrdiff_t destPitch, const uint8_t* source, ptrdiff_t sourcePitch,
                uint32_t width, uint32_t height) {
  const Pixel* table;
  if constexpr (sizeof(Pixel) == 1) table = b.smooth8;
  else table = b.smooth16;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = source + static_cast<ptrdiff_t>(y) * sourcePitch;
    // In the rectangle's first row the upper neighbour is the pixel itself, and the same holds for
    // the left neighbour in the first column.
    const uint8_t* above = y == 0 ? row : row - sourcePitch;
    uint8_t* top = dest + static_cast<ptrdiff_t>(2 * y) * destPitch;
    uint8_t* bottom = top + destPitch;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t c = row[x], u = above[x], l = x == 0 ? c : row[x - 1];
      // The top output row is T[l][u], T[c][u] and the bottom row is T[c][l], T[c][c]. Each row is
      // written with one two-pixel memcpy.
      const Pixel out[4] = {table[l * 256 + u], table[c * 256 + u], table[c * 256 + l], table[c * 256 + c]};
      std::memcpy(top + 2 * x * sizeof(Pixel), out, 2 * sizeof(Pixel));
      std::memcpy(bottom + 2 * x * sizeof(Pixel), out + 2, 2 * sizeof(Pixel));
    }
  }
}

}  // namespace

ZanthBlitter* ZanthBlitterCreate(uint32_t flags) {
  // The object is built in ZanthAlloc memory with placement new, so ZanthBlitterFree must run the
  // destructor before ZanthFree.
  void* memory = ZanthAlloc(sizeof(ZanthBlitter));
  if (!memory) return nullptr;
  ZanthBlitter* b = new (memory) ZanthBlitter;
  b->flags = flags;
  // Bit 31 alone selects 16-bit output, while is565 needs bit 30 as well.
  b->sixteen = (flags & 0x80000000u) != 0;
  b->is565 = (flags & kZanthBlit565) == kZanthBlit565;
  uint32_t size = 0;
  // Smoothing outranks interlace, which outranks doubling; for example, flags 0x80000006 give size
  // 3 and mode 9.
  if (flags & kZanthBlitSmooth) size = 3;
  else if (flags & kZanthBlitInterlace) size = 2;
  else if (flags & kZanthBlitDouble) size = 1;
  b->mode = size + (b->sixteen ? 6 : 0);
  b->smoothing = size == 3;
  b->keepsPalette = b->sixteen || b->smoothing;
  b->kernels = &zanth::ChosenBlitKernels();
  if (b->smoothing) {
    // The table has 256 x 256 entries, one byte each in 8-bit mode and two in 16-bit mode.
    void* table = ZanthAlloc(b->sixteen ? 65536 * 2 : 65536);
    if (!table) {
      ZanthBlitterFree(b);
      return nullptr;
    }
    if (b->sixteen) b->smooth16 = static_cast<uint16_t*>(table);
    else b->smooth8 = static_cast<uint8_t*>(table);
  }
  if (b->keepsPalette) RebuildTables(*b);  // the black palette, until one is given
  return b;
}

void ZanthBlitterFree(ZanthBlitter* blitter) {
  if (!blitter) return;
  ZanthFree(blitter->smooth8);
  ZanthFree(blitter->smooth16);
  blitter->~ZanthBlitter();
  ZanthFree(blitter);
}

void ZanthBlitterPalette(ZanthBlitter* b, const void* palette, uint32_t paletteFlags) {
  if (!b || !palette || !b->keepsPalette) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(palette);
  const size_t scale = (paletteFlags & kZanthPaletteWide) ? 2 : 1;
  const size_t entry = (paletteFlags & kZanthPaletteQuad) ? 4 : 3;
  // The skip applies only with 4-byte entries.
  const size_t first = (paletteFlags & kZanthPaletteQuad) && (paletteFlags & kZanthPaletteSkipFirst) ? 1 : 0;
  const bool bgr = (paletteFlags & kZanthPaletteBgr) != 0;
  uint8_t converted[256][3];
  for (size_t i = 0; i < 256; ++i) {
    for (size_t k = 0; k < 3; ++k) {
      const size_t component = bgr ? 2 - k : k;
      // Byte k lands in component k, or in component 2 - k for BGR. For example, with quad,
      // skip-first and BGR, entry 1's first byte is at offset 5 and becomes blue.
      converted[i][component] = bytes[(i * entry + first + k) * scale];
    }
  }
  // The converted entries are compared, so a repeated palette in any layout causes no rebuild and
  // no count.
  if (!b->noPaletteYet && std::memcmp(converted, b->palette, sizeof converted) == 0) return;
  std::memcpy(b->palette, converted, sizeof converted);
  b->noPaletteYet = false;
  ++b->paletteChanges;
  RebuildTables(*b);
}

uint32_t ZanthBlitterMode(const ZanthBlitter* b) { return b ? b->mode : 0; }

uint32_t ZanthBlitterPaletteChanges(const ZanthBlitter* b) { return b ? b->paletteChanges : 0; }

char* ZanthBlitterModeName(const ZanthBlitter* b, char* text) {
  if (!text) return text;
  if (!b) {
    text[0] = '\0';
    return text;
  }
  // The suffix appears only for the doubled and interlaced modes, and only when the SIMD set was
  // chosen.
  const bool simdMode = b->mode == 1 || b->mode == 2 || b->mode == 7 || b->mode == 8;
  std::snprintf(text, kZanthBlitterNameBytes, "%s%s", kModeNames[b->mode],
                simdMode && b->kernels->simd ? " using MMX" : "");
  return text;
}

void ZanthBlitterDraw(ZanthBlitter* b, void* dest, ptrdiff_t destPitch, uint32_t destX, uint32_t destY,
                      const uint8_t* source, ptrdiff_t sourcePitch, uint32_t sourceX, uint32_t sourceY,
                      uint32_t width, uint32_t height) {
  if (!b || !dest || !source || width == 0 || height == 0) return;
  const BlitKernels& k = *b->kernels;
  const size_t bytesPerPixel = b->sixteen ? 2 : 1;
  const uint32_t size = b->mode % 6;
  const uint32_t scale = size == 0 ? 1 : 2;
  const uint8_t* from = source + static_cast<ptrdiff_t>(sourceY) * sourcePitch + sourceX;
  uint8_t* to = static_cast<uint8_t*>(dest) + static_cast<ptrdiff_t>(scale * destY) * destPitch +
                static_cast<ptrdiff_t>(scale * destX * bytesPerPixel);
  if (size == 3) {
    if (b->sixteen) DrawSmooth<uint16_t>(*b, to, destPitch, from, sourcePitch, width, height);
    else DrawSmooth<uint8_t>(*b, to, destPitch, from, sourcePitch, width, height);
    return;
  }
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = from + static_cast<ptrdiff_t>(y) * sourcePitch;
    uint8_t* line = to + static_cast<ptrdiff_t>(scale * y) * destPitch;
    if (size == 0) {
      if (b->sixteen) k.convert16(line, row, width, b->colours);
      else std::memcpy(line, row, width);
      continue;
    }
    if (b->sixteen) k.double16(line, row, width, b->colours);
    else k.double8(line, row, width);
    // The doubled mode repeats the line below; interlaced leaves it alone.
    if (size == 1) std::memcpy(line + destPitch, line, 2 * width * bytesPerPixel);
  }
}
