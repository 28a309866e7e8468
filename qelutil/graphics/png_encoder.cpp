/*
 * Encodes a PngImage as a complete PNG file in memory through libpng. EncodePng points a row table
 * at the caller's pixels and routes libpng's output into `out` through AppendBytes. WriteAll then
 * emits header, palette, rows and end under setjmp, so a libpng error jumps back there and `out`
 * is cleared.
 */
#include "qelutil/graphics/png_encoder.h"

#include <png.h>

#include <csetjmp>

namespace qel::graphics {
namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

// libpng reports its errors by a long jump back here; nothing on this frame
// owns memory that the jump could leak (the caller holds the rows).
bool WriteAll(png_structp png, png_infop info, const PngImage& p, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, p.width, p.height, 8, p.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (p.indexed) {
    png_color colours[256];
    // Exactly 256 entries are read, so an indexed picture's palette must hold 768 bytes.
    for (int i = 0; i < 256; ++i) colours[i] = {p.palette[i * 3], p.palette[i * 3 + 1], p.palette[i * 3 + 2]};
    png_set_PLTE(png, info, colours, 256);
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodePng(const PngImage& picture, std::vector<uint8_t>& out) {
  out.clear();
  // With no handlers given, libpng's own error handler jumps to the setjmp in WriteAll.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(picture.height);
  // libpng takes non-const row pointers but only reads them when writing.
  for (uint32_t y = 0; y < picture.height; ++y) rows[y] = const_cast<png_bytep>(picture.pixels + y * picture.stride);
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  // A null info skips WriteAll and counts as failure; the destroy call then gets no info pointer.
  const bool ok = info && WriteAll(png, info, picture, rows);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) out.clear();
  return ok;
}

}  // namespace qel::graphics
