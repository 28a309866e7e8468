/*
 * Writes 8-bit indexed pictures as palette PNG files through libpng. Callers build a vector of row
 * pointers, top row first. WriteRows writes the file under a temporary name beside the target and
 * renames it into place only when the PNG was written and flushed. WritePng does the libpng setup,
 * palette conversion and error recovery. The snapshot entry point takes its target path from the
 * ZANTH_SNAPSHOT environment variable.
 */
#include "display/snapshot.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display/surface.h"
#include "platform/files.h"

namespace zanth {
namespace {

bool WritePng(FILE* f, uint32_t width, const std::vector<png_bytep>& rows, const uint32_t colours[256]) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    // Colours are 0xRRGGBB; each cast keeps the low 8 bits of its shift.
    palette[i].red = png_byte(colours[i] >> 16);
    palette[i].green = png_byte(colours[i] >> 8);
    palette[i].blue = png_byte(colours[i]);
  }
  // libpng reports errors by longjmp back here; both structs are freed and false is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  // The height is the number of row pointers; 8 bits with a palette type means each byte is an
  // index.
  png_set_IHDR(png, info, width, static_cast<png_uint_32>(rows.size()), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // All 256 entries are written, whichever indices the picture uses.
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteRows(const std::string& path, uint32_t width, const std::vector<png_bytep>& rows,
               const uint32_t colours[256]) {
  const std::string temporary = path + ".part";
  bool ok = false;
  {
    // The block ends the stream's lifetime before Rename is attempted.
    const platform::StreamPtr f = platform::OpenStream(temporary, "wb");
    if (!f) return false;
    ok = WritePng(f.get(), width, rows, colours);
    // fflush runs even when WritePng failed, and a failed flush fails the write.
    ok = std::fflush(f.get()) == 0 && ok;
  }
  if (ok) ok = platform::Rename(temporary, path);
  // Any failure, including a failed rename, removes the temporary file.
  if (!ok) platform::RemoveFile(temporary);
  return ok;
}

}  // namespace

bool WriteSurfacePng(const std::string& path, DisplaySurface& surface) {
  std::vector<png_bytep> rows(surface.height);
  // SurfaceRow maps visual row y to storage, so bottom-up surfaces still come out top row first.
  for (uint32_t y = 0; y < surface.height; ++y) rows[y] = SurfaceRow(&surface, y);
  return WriteRows(path, surface.width, rows, surface.colours);
}

bool WritePalettePng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels, ptrdiff_t pitch,
                     const uint32_t colours[256]) {
  std::vector<png_bytep> rows(height);
  // pitch may be negative; the product is kept signed through ptrdiff_t.
  for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + ptrdiff_t{y} * pitch);
  return WriteRows(path, width, rows, colours);
}

std::string SnapshotPathFromEnvironment() {
  const char* path = std::getenv("ZANTH_SNAPSHOT");
  // An empty variable counts as not set.
  return path && *path ? path : std::string();
}

void WriteSnapshotIfAsked(DisplaySurface& surface) {
  const std::string path = SnapshotPathFromEnvironment();
  if (path.empty()) return;
  if (!WriteSurfacePng(path, surface)) std::fprintf(stderr, "ZANTH_SNAPSHOT: cannot write '%s'\n", path.c_str());
}

}  // namespace zanth
