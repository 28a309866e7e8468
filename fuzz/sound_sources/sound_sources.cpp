// The sound readers that parse bytes: the AVI sound stream, the
// Zanther track reader (with the decoder's chunk decoders behind it) and raw
// data of a forced layout. The first byte picks the reader (0 AVI, 1
// Zanther, 2 raw) and, for raw data, the next byte its layout; the rest is
// the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qelutil/sound/sound_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t kind = data[0] % 3;
  const uint32_t track = data[1] % 9;
  auto bytes = qel::input::MemorySource(data + 2, size - 2);
  qel::sound::SourceResult opened =
      kind == 0   ? qel::sound::OpenAviSource("", data + 2, size - 2)
      : kind == 1 ? qel::sound::OpenZantherSource(std::move(bytes), track)
                  : qel::sound::OpenRawSource(std::move(bytes), 1 + data[1] % 4, 8000, data[1] / 4);
  if (!opened) return 0;
  const std::unique_ptr<qel::sound::SoundSource> source = opened.take();
  // Bounded work per input: a few million values at most.
  std::vector<float> buffer(4096 * 2);
  size_t total = 0;
  while (total < (1u << 22)) {
    const size_t got = source->Read(buffer.data(), 4096);
    if (got == 0) break;
    total += got;
  }
  return 0;
}
