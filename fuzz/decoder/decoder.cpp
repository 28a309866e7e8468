// Feeds arbitrary bytes to the decoder as a Zanther file: opened from memory
// or streamed from a file through a small read-ahead ring, every frame
// decoded in 8-bit and 16-bit layouts and Y modes, changed rectangles
// listed, seeks, sound paused and resumed, sound tracks decoded.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "fuzz/common/drain_backend.h"
#include "fuzz/common/memory_file.h"

namespace {

void Exercise(Zanth* z, uint8_t options) {
  const uint32_t w = z->header.width, h = z->header.height;
  if (uint64_t{w} * h > (1u << 20)) return;  // large pictures only slow the search down
  const uint32_t pitch8 = w + 8, pitch16 = 2 * w + 16, lines = h + 3;
  std::vector<uint8_t> buffer(size_t{pitch16} * lines);
  const uint32_t frames = std::min<uint32_t>(2 * z->header.frameCount + 2, 24);
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t kind = (i + options) % 4;
    if (kind == 0) ZanthSetOutput(z, 3, 1, pitch8, lines, buffer.data(), 0);
    if (kind == 1) ZanthSetOutput(z, 0, 0, pitch16, lines, buffer.data(), kZanthOutput555);
    if (kind == 2) ZanthSetOutput(z, 1, 2, pitch16, lines, buffer.data(), kZanthOutput565 | kZanthOutputBottomUp);
    if (kind == 3) ZanthSetOutput(z, 0, 0, pitch8, lines, buffer.data(), kZanthOutputBottomUp);
    ZanthDecodeFrame(z);
    while (ZanthNextDirtyRect(z, i & 1)) {
    }
    (void)ZanthNotYetDue(z);
    if (i == 5) {
      ZanthSoundEnable(z, 0);
      ZanthSoundEnable(z, (options & 8) ? -1 : 1);
    }
    if (i == 7) ZanthSeek(z, options);
    if (i == 9) ZanthSeek(z, 0);
    ZanthAdvance(z);
  }
  ZanthSetOutput(z, 0, 0, 0, 0, nullptr, 0);
  ZanthDecodeFrame(z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsound::InstallDrain();
  const uint8_t options = size ? data[size - 1] : 0;
  uint32_t flags = kZanthOpenAllTracks | ((options & 16) ? 0 : kZanthOpenNeverSkip);
  static const uint32_t kYModes[4] = {0, kZanthForceInterlace, kZanthForceDouble, kZanthForceNoYMode};
  flags |= kYModes[options & 3];
  if (options & 4) {
    // Streamed from a file through a small ring.
    const fuzzfile::MemoryFile file(data, size);
    if (file.fd() < 0) return 0;
    const uint32_t fill = (options & 32) ? kZanthOpenFillReadAhead : 0;
    if (const ZanthHandle z{ZanthOpen(ZanthSource::File(file.fd()), flags | fill, 8192)}) Exercise(z.get(), options);
    return 0;
  }
  if (const ZanthHandle z{ZanthOpen(ZanthSource::Image(data, size), flags)}) Exercise(z.get(), options);
  return 0;
}
