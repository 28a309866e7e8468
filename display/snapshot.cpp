#include "display/snapshot.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display/surface.h"
#include "platform/files.h"

namespace zanth {
namespace {

bool WritePng(FILE* f, DisplaySurface& s) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_bytep> rows(s.height);
  for (uint32_t y = 0; y < s.height; ++y) rows[y] = SurfaceRow(&s, y);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = png_byte(s.colours[i] >> 16);
    palette[i].green = png_byte(s.colours[i] >> 8);
    palette[i].blue = png_byte(s.colours[i]);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteSurfacePng(const std::string& path, DisplaySurface& surface) {
  const std::string temporary = path + ".part";
  bool ok = false;
  {
    const platform::StreamPtr f = platform::OpenStream(temporary, "wb");
    if (!f) return false;
    ok = WritePng(f.get(), surface);
    ok = std::fflush(f.get()) == 0 && ok;
  }
  if (ok) ok = platform::Rename(temporary, path);
  if (!ok) platform::RemoveFile(temporary);
  return ok;
}

void WriteSnapshotIfAsked(DisplaySurface& surface) {
  const char* path = std::getenv("ZANTH_SNAPSHOT");
  if (!path || !*path) return;
  if (!WriteSurfacePng(path, surface)) std::fprintf(stderr, "ZANTH_SNAPSHOT: cannot write '%s'\n", path);
}

}  // namespace zanth
