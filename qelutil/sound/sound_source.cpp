/*
 * Helpers shared by the sound sources: a default Skip that discards frames by reading them, and
 * the PCM-to-float conversion of byte-parsing sources.
 */
#include "qelutil/sound/sound_source.h"

namespace qel::sound {

void SoundSource::Skip(uint64_t frames) {
  std::vector<float> scratch(4096 * 2);
  while (frames > 0) {
    const size_t want = frames < 4096 ? static_cast<size_t>(frames) : 4096;
    const size_t got = Read(scratch.data(), want);
    if (got == 0) return;
    frames -= got;
  }
}

void PcmToFloat(const uint8_t* pcm, size_t bytes, const SoundFormat& format, std::vector<float>& out) {
  if (format.bits == 8) {
    // 8-bit samples are unsigned around 128: 0 gives -1.0, 255 gives 127/128.
    for (size_t i = 0; i < bytes; ++i) out.push_back((static_cast<int>(pcm[i]) - 128) / 128.0f);
  } else {
    // Little-endian 16-bit pairs; an odd trailing byte is ignored.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      const int16_t s = static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8);
      out.push_back(s / 32768.0f);
    }
  }
}

}  // namespace qel::sound
