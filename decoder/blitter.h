#pragma once
// The blitter: draws rectangles of an 8-bit palettised picture into a
// destination surface in one of eight output modes, fixed when the blitter is
// created from its flags:
//
//   number  name                     flags                 each source pixel becomes
//   0       "8-bit 1x"               none                  1 x 1, index copied
//   1       "8-bit 2x"               0x2                   2 x 2, index copied
//   2       "8-bit 2x Interlaced"    0x8                   2 x 1 on every other line
//   3       "8-bit 2x Smoothing"     0x4                   2 x 2 blended with its neighbours
//   6..9    "16-bit ..." the same    kZanthBlit555/565 +   16-bit colours from the palette
//
// 0x4 wins over 0x8, and 0x8 over 0x2. In 16-bit modes every index is
// replaced by its colour (5-5-5 or 5-6-5, as the top two flag bits say). The
// smoothing modes blend: for a source pixel c with left neighbour l and upper
// neighbour u (c itself in the rectangle's first column / first row) the
// 2 x 2 output is  T[l][u] T[c][u] / T[c][l] c,  where T[a][b] is, in 8-bit
// mode, the palette entry nearest to the average of a's and b's colours, and
// in 16-bit mode the colour of that average.
//
// The blitter keeps its own copy of the palette (16-bit and smoothing modes
// only) and rebuilds its colour and smoothing tables when a different palette
// is given. The kernels are the SIMD ones when ZanthMMXMode says SIMD code is
// in use at creation, else the plain ones; both draw the same pixels.
//
// Not thread-safe: one thread uses a blitter.

#include <cstddef>
#include <cstdint>

struct ZanthBlitter;

// Creation flags.
constexpr uint32_t kZanthBlitDouble = 0x2;
constexpr uint32_t kZanthBlitSmooth = 0x4;
constexpr uint32_t kZanthBlitInterlace = 0x8;
constexpr uint32_t kZanthBlit555 = 0x80000000u;
constexpr uint32_t kZanthBlit565 = 0xC0000000u;

// Palette flags: how ZanthBlitterPalette reads its 256 entries. By default
// red, green, blue, 3 bytes apart per entry.
constexpr uint32_t kZanthPaletteWide = 0x1;      // every offset and the entry size doubled
constexpr uint32_t kZanthPaletteBgr = 0x2;       // blue, green, red order
constexpr uint32_t kZanthPaletteQuad = 0x4;      // entries 4 bytes apart
constexpr uint32_t kZanthPaletteSkipFirst = 0x8; // with kZanthPaletteQuad: components from the entry's second byte

// A new blitter for the mode the flags choose, or null when memory runs out.
// Until a palette is given, 16-bit colours are 0 (black).
ZanthBlitter* ZanthBlitterCreate(uint32_t flags);

// Frees the blitter (null is ignored).
void ZanthBlitterFree(ZanthBlitter* blitter);

// Gives the palette of the pictures to be drawn: 256 entries read as the
// palette flags say (the caller's buffer must hold them all). Ignored by the
// 8-bit modes without smoothing. When the palette differs from the stored one,
// or none was given yet, it is stored and the tables are rebuilt.
void ZanthBlitterPalette(ZanthBlitter* blitter, const void* palette, uint32_t paletteFlags);

// The mode number (0-3, 6-9; see above).
uint32_t ZanthBlitterMode(const ZanthBlitter* blitter);

// How many palettes changed the tables since creation (a repeated palette
// does not count).
uint32_t ZanthBlitterPaletteChanges(const ZanthBlitter* blitter);

// Writes the mode's name into `text` (at least kZanthBlitterNameBytes bytes),
// followed by " using MMX" for modes 1, 2, 7 and 8 when the SIMD kernels are
// in use, and returns `text`.
constexpr size_t kZanthBlitterNameBytes = 40;
char* ZanthBlitterModeName(const ZanthBlitter* blitter, char* text);

// Draws the width x height rectangle of the 8-bit source whose top-left pixel
// is (sourceX, sourceY). The destination's top-left is (destX, destY) in the
// 1x modes and (2 destX, 2 destY) in the doubled ones, in destination pixels
// (2 bytes each in 16-bit modes). Pitches are bytes from one line to the next
// and may be negative (bottom-up surfaces). Nothing is drawn when width or
// height is 0. The caller keeps both rectangles inside their buffers: the
// blitter writes exactly the destination pixels of the mode and nothing else
// (interlaced modes leave the lines between untouched).
void ZanthBlitterDraw(ZanthBlitter* blitter, void* dest, ptrdiff_t destPitch, uint32_t destX, uint32_t destY,
                      const uint8_t* source, ptrdiff_t sourcePitch, uint32_t sourceX, uint32_t sourceY,
                      uint32_t width, uint32_t height);
