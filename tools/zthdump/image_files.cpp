#include "tools/zthdump/image_files.h"

#include <png.h>

#include <cstdio>

#include "platform/files.h"
#include "qelutil/qel_file.h"
#include "qelutil/sound/wav_output.h"

namespace zthdump {

bool WritePalettePng(const std::string& path, const uint8_t* indices, uint32_t width, uint32_t height,
                     const uint8_t palette[256][3]) {
  const platform::StreamPtr file = platform::OpenStream(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = png_color{palette[i][0], palette[i][1], palette[i][2]};
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, indices + size_t{y} * width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(file.get()) == 0;
}

bool WriteWav(const std::string& path, const std::vector<uint8_t>& pcm, uint32_t sampleRate, uint16_t channels,
              uint16_t bitsPerSample) {
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
  if (blockAlign == 0) return false;
  const size_t dataBytes = pcm.size() / blockAlign * blockAlign;
  qel::QelFilePtr file(qel::QelFileCreate(0, path));
  if (!file) return false;
  qel::WavOutput wav(file.get(), sampleRate, bitsPerSample, channels);
  if (!wav.ok() || (dataBytes && !wav.Write(pcm.data(), dataBytes)) || !wav.Finish()) return false;
  return qel::QelFileClose(file.release());
}

}  // namespace zthdump
