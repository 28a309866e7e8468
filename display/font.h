#pragma once
// The one monochrome bitmap font that text is drawn with: the built-in 8 x 16
// font (characters 32 to 175 of the PC's code page 437), or a font cut from a
// bitmap by TEXTFONTFROMBITMAP.
//
// Glyph rows are ceil(width / 8) bytes, most significant bit = leftmost
// pixel, a set bit = foreground. A character outside first..last is drawn
// with glyph 0 (a blank in the built-in font).

#include <cstdint>
#include <vector>

namespace zanth {

struct Bitmap;

struct Font {
  uint32_t width = 8, height = 16;  // cell size in pixels
  uint32_t first = 32, last = 175;  // characters that have glyphs (last = first - 1: none)
  const uint8_t* glyphs = nullptr;  // (last - first + 1) glyphs of height rows each
  uint32_t BytesPerRow() const { return (width + 7) / 8; }
  uint32_t GlyphCount() const { return last >= first ? last - first + 1 : 0; }
  // Row `row` of the glyph for character `code`; null when the font has no
  // glyphs (every pixel then counts as clear).
  const uint8_t* GlyphRow(uint8_t code, uint32_t row) const;
};

// The font in use.
const Font& CurrentFont();

// Back to the built-in font; a font cut from a bitmap is freed.
void UseBuiltinFont();

// Largest cell side a font cut from a bitmap may have.
constexpr int32_t kMaxFontCell = 256;

// Cuts a font of width x height cells for the characters first..last from
// the bitmap: cells are read left to right from its top-left, the next row of
// cells starting height pixels lower when the x offset reaches the bitmap's
// width; a pixel other than 0 is a set bit. Parts of cells beyond the bitmap
// are clear. False (the font unchanged) when width or height is not 1 to
// kMaxFontCell, first is not 0..255, or last is not first - 1 .. 255.
bool SetFontFromBitmap(const Bitmap& bitmap, int32_t width, int32_t height, int32_t first, int32_t last);

// The 144 glyphs of the built-in font, characters 32..175, 16 bytes each.
extern const uint8_t kBuiltinFontGlyphs[144][16];

}  // namespace zanth
