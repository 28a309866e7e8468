/*
 * Reads a PNG file with libpng into caller-owned outputs. It gives either raw 8-bit palette
 * indices plus the palette, or pixels expanded to 8-bit RGB. Reader and the unique_ptr free the
 * libpng structs and close the file on every return.
 */
#include "tests/support/png_image.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace zthtest {
namespace {

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Reads rows after the caller's transforms; false on any error.
bool ReadRows(const std::string& path, bool expandToRgb, uint32_t& w, uint32_t& h, std::vector<uint8_t>& bytes,
              std::vector<std::array<uint8_t, 3>>* palette) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  Reader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!r.png) return false;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return false;
  // libpng reports errors by jumping back here, so any read failure after this point makes the
  // function return false.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, f.get());
  png_read_info(r.png, r.info);
  w = png_get_image_width(r.png, r.info);
  h = png_get_image_height(r.png, r.info);
  const int type = png_get_color_type(r.png, r.info);
  if (!expandToRgb) {
    // Only 8-bit palette images pass this path, so each pixel is one index byte. palette must be
    // non-null here.
    if (type != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(r.png, r.info) != 8) return false;
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(r.png, r.info, &colours, &count);
    palette->clear();
    for (int i = 0; i < count; ++i) palette->push_back({colours[i].red, colours[i].green, colours[i].blue});
  } else {
    // Palette and grey become RGB, 16-bit channels drop to 8 and alpha is removed, so every pixel
    // is 3 bytes. png_read_update_info makes rowbytes reflect this: a 10-pixel-wide 16-bit RGBA
    // image yields rowBytes 30.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
    if (png_get_bit_depth(r.png, r.info) == 16) png_set_strip_16(r.png);
    png_set_strip_alpha(r.png);
    png_read_update_info(r.png, r.info);
  }
  const size_t rowBytes = png_get_rowbytes(r.png, r.info);
  bytes.assign(rowBytes * h, 0);
  // Each row pointer points into the one contiguous buffer, so bytes ends up holding the rows top
  // to bottom, rowBytes apart.
  std::vector<png_bytep> rows(h);
  for (uint32_t y = 0; y < h; ++y) rows[y] = bytes.data() + y * rowBytes;
  png_read_image(r.png, rows.data());
  return true;
}

}  // namespace

bool ReadPalettePng(const std::string& path, PaletteImage& out) {
  return ReadRows(path, false, out.width, out.height, out.indices, &out.palette);
}

bool ReadRgbPng(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgb) {
  return ReadRows(path, true, width, height, rgb, nullptr);
}

}  // namespace zthtest
