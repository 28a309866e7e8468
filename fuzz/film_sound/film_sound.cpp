// Feeds arbitrary bytes to the film sound source (libavformat, libavcodec and
// libswresample). The first byte picks the sound stream and a conversion.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qelutil/sound/sound_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t nth = data[0] % 3;
  const uint32_t rate = (data[0] & 0x10) ? 22050 : 0;
  const uint32_t channels = (data[0] & 0x20) ? 1 + (data[0] >> 6) % 2 : 0;
  qel::sound::SourceResult opened = qel::sound::OpenFilmSource(qel::input::MemorySource(data + 1, size - 1), nth, rate, channels);
  if (!opened) {
    if (opened.status().message().empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const std::unique_ptr<qel::sound::SoundSource> source = opened.take();
  // Bounded work per input: a few million values at most.
  std::vector<float> buffer(4096 * 2);
  size_t total = 0;
  while (total < (1u << 21)) {
    const size_t got = source->Read(buffer.data(), 4096);
    if (got == 0) break;
    if (got > 4096) __builtin_trap();
    total += got;
  }
  return 0;
}
