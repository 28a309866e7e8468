/*
 * Writes zthdump's two output formats, encoding each picture fully in memory, and reports success
 * only when every write step succeeded.
 */
#include "tools/zthdump/image_files.h"

#include <cstdio>

#include "platform/files.h"
#include "qelutil/graphics/png_encoder.h"
#include "qelutil/qel_file.h"
#include "qelutil/sound/wav_output.h"

namespace zthdump {

bool WritePalettePng(const std::string& path, const uint8_t* indices, uint32_t width, uint32_t height,
                     const uint8_t palette[256][3]) {
  std::vector<uint8_t> bytes;
  // Row stride equals width, so indices must be width times height tightly packed bytes.
  const qel::graphics::PngImage picture{width, height, true, indices, width, &palette[0][0]};
  if (!qel::graphics::EncodePng(picture, bytes)) return false;
  const platform::StreamPtr file = platform::OpenStream(path, "wb");
  if (!file) return false;
  // Checks fflush too, so a failure while flushing buffered bytes also returns false.
  return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() && std::fflush(file.get()) == 0;
}

bool WriteWav(const std::string& path, const std::vector<uint8_t>& pcm, uint32_t sampleRate, uint16_t channels,
              uint16_t bitsPerSample) {
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
  if (blockAlign == 0) return false;
  // Trims to whole sample frames: stereo 16-bit gives blockAlign 4, so 1003 bytes write 1000.
  // Empty input skips Write but still calls Finish and closes the file.
  const size_t dataBytes = pcm.size() / blockAlign * blockAlign;
  qel::QelFilePtr file(qel::QelFileCreate(0, path));
  if (!file) return false;
  qel::sound::WavOutput wav(file.get(), sampleRate, bitsPerSample, channels);
  if (!wav.ok() || (dataBytes && !wav.Write(pcm.data(), dataBytes)) || !wav.Finish()) return false;
  return qel::QelFileClose(file.release());
}

}  // namespace zthdump
