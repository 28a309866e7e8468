/*
 * Holds the one current font, either pointing at the built-in glyph table or at glyphs packed from
 * a bitmap into a vector the state owns. SetFontFromBitmap checks its arguments and builds the
 * whole new glyph set before touching the state, so a rejected call leaves the old font in use.
 */
#include "display/font.h"

#include "display/bitmap.h"

namespace zanth {
namespace {

Font BuiltinFont() {
  Font f;
  f.glyphs = &kBuiltinFontGlyphs[0][0];
  return f;
}

struct FontState {
  Font font = BuiltinFont();
  std::vector<uint8_t> custom;  // the glyphs of a font cut from a bitmap
};

FontState& F() {
  static FontState state;
  return state;
}

}  // namespace

const uint8_t* Font::GlyphRow(uint8_t code, uint32_t row) const {
  if (!glyphs || GlyphCount() == 0) return nullptr;
  // A code outside first..last uses glyph 0; e.g. with first 32, code 65 is glyph 33, found at
  // byte (33 x height + row) x BytesPerRow.
  const uint32_t g = (code >= first && code <= last) ? code - first : 0;
  return glyphs + (size_t{g} * height + row) * BytesPerRow();
}

const Font& CurrentFont() { return F().font; }

void UseBuiltinFont() {
  FontState& s = F();
  s.font = BuiltinFont();
  s.custom.clear();
  s.custom.shrink_to_fit();
}

bool SetFontFromBitmap(const Bitmap& bitmap, int32_t width, int32_t height, int32_t first, int32_t last) {
  if (width < 1 || width > kMaxFontCell || height < 1 || height > kMaxFontCell) return false;
  if (first < 0 || first > 255 || last < first - 1 || last > 255) return false;
  Font font;
  font.width = uint32_t(width);
  font.height = uint32_t(height);
  font.first = uint32_t(first);
  font.last = uint32_t(last);
  const uint32_t bytesPerRow = font.BytesPerRow();
  std::vector<uint8_t> glyphs(size_t{bytesPerRow} * font.height * font.GlyphCount(), 0);
  uint32_t cellX = 0, cellY = 0;
  for (uint32_t g = 0; g < font.GlyphCount(); ++g) {
    for (uint32_t r = 0; r < font.height; ++r) {
      uint8_t* out = glyphs.data() + (size_t{g} * font.height + r) * bytesPerRow;
      const uint64_t y = uint64_t(cellY) + r;
      if (y >= bitmap.height) continue;
      const uint8_t* row = bitmap.Row(uint32_t(y));
      for (uint32_t c = 0; c < font.width; ++c) {
        const uint64_t x = uint64_t(cellX) + c;
        // Column c sets bit 7 - c % 8 of byte c / 8; e.g. column 10 sets mask 0x20 in byte 1.
        if (x < bitmap.width && row[x] != 0) out[c / 8] |= uint8_t(0x80 >> (c % 8));
      }
    }
    cellX += font.width;
    if (cellX >= bitmap.width) {
      cellX = 0;
      cellY += font.height;
    }
  }
  FontState& s = F();
  s.custom = std::move(glyphs);
  s.font = font;
  // The pointer is taken after the move, so it points at the vector the state now owns; an empty
  // glyph set gets null, which GlyphRow treats as no glyphs.
  s.font.glyphs = s.custom.empty() ? nullptr : s.custom.data();
  return true;
}

}  // namespace zanth
