#include <png.h>

#include <cstdio>

#include "platform/files.h"
#include "qelutil/output_files.h"
#include "tools/thumbnailer/thumbnailer.h"

namespace thumbnailer {

namespace {

// Writes the PNG to an open file; false on any libpng error.
bool Encode(FILE* file, const RgbImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, image.rgb.data() + size_t{y} * image.width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const RgbImage& image) {
  qel::OutputGuard output(path);
  if (!output.ok()) return false;
  {
    platform::StreamPtr file = platform::OpenStream(output.tempPath(), "wb");
    if (!file || !Encode(file.get(), image)) return false;
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) return false;
    if (std::fclose(file.release()) != 0) return false;
  }
  return output.Commit();
}

}  // namespace thumbnailer
