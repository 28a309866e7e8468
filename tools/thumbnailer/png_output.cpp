/*
 * Encodes an RGB picture as a PNG and writes it through an output guard. The bytes go to the
 * guard's temporary path, and only Commit gives them the final name.
 */
#include <cstdio>

#include "platform/files.h"
#include "qelutil/graphics/png_encoder.h"
#include "qelutil/output_files.h"
#include "tools/thumbnailer/thumbnailer.h"

namespace thumbnailer {

bool WritePng(const std::string& path, const RgbImage& image) {
  qel::OutputGuard output(path);
  if (!output.ok()) return false;
  {
    std::vector<uint8_t> bytes;
    const qel::graphics::PngImage picture{image.width, image.height, false, image.rgb.data(), size_t{image.width} * 3, nullptr};
    if (!qel::graphics::EncodePng(picture, bytes)) return false;
    platform::StreamPtr file = platform::OpenStream(output.tempPath(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) return false;
    // Closing the released stream here and checking the result means a failed close stops the
    // commit.
    if (std::fclose(file.release()) != 0) return false;
  }
  return output.Commit();
}

}  // namespace thumbnailer
