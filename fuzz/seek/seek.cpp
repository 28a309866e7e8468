// Feeds arbitrary bytes to the salvage open and exact seeking: the file is
// the input without its last 16 bytes, which drive the run: how the file is
// opened (memory or a file streamed through a small ring, Y mode, sound),
// the checkpoint budget, index-pass slices, and a seek order (with the sound
// paused for some seeks), each seek followed by the frame's decode.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "decoder/zanth_seek.h"
#include "fuzz/common/drain_backend.h"
#include "fuzz/common/memory_file.h"

namespace {

constexpr size_t kDriveBytes = 16;

void Exercise(Zanth* z, const uint8_t* drive) {
  const uint32_t w = z->header.width, h = z->header.height;
  if (uint64_t{w} * h > (1u << 18)) return;  // large pictures only slow the search down
  std::vector<uint8_t> picture(size_t{w} * h);
  ZanthSetOutput(z, 0, 0, w, h, picture.data(), 0);
  ZanthSetCheckpointBudget(z, size_t{w} * h * (2 + drive[1] % 16));
  for (size_t i = 2; i < kDriveBytes; ++i) {
    const uint8_t d = drive[i];
    if (d % 5 == 0) (void)ZanthIndexStep(z, 1);
    if (d % 7 == 0) ZanthSoundEnable(z, 0);
    const uint32_t frames = z->header.frameCount ? z->header.frameCount : 1;
    (void)ZanthSeekExact(z, (uint32_t{d} * 37 + uint32_t{drive[i - 1]}) % (frames + 2));
    (void)ZanthSeekCost(z, d);
    ZanthDecodeFrame(z);
    while (ZanthNextDirtyRect(z, 0)) {
    }
    if (d % 7 == 0) ZanthSoundEnable(z, 1);
    if (d % 3 == 0) ZanthAdvance(z);
  }
  ZanthVerify(z);
  (void)ZanthSeekExact(z, drive[0]);
  ZanthDecodeFrame(z);
  const ZanthDamageReport report = ZanthDamage(z);
  (void)report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsound::InstallDrain();
  if (size < kDriveBytes) return 0;
  const uint8_t* drive = data + size - kDriveBytes;
  size -= kDriveBytes;
  const uint8_t options = drive[0];
  static const uint32_t kYModes[4] = {0, kZanthForceInterlace, kZanthForceDouble, kZanthForceNoYMode};
  const uint32_t flags = kZanthOpenSalvage | kZanthOpenNeverSkip | kYModes[options & 3] |
                         ((options & 8) ? kZanthOpenAllTracks : 0);
  if (options & 4) {
    const fuzzfile::MemoryFile file(data, size);
    if (file.fd() < 0) return 0;
    if (const ZanthHandle z{ZanthOpen(ZanthSource::File(file.fd()), flags, 8192)}) Exercise(z.get(), drive);
    return 0;
  }
  if (const ZanthHandle z{ZanthOpen(ZanthSource::Image(data, size), flags)}) Exercise(z.get(), drive);
  return 0;
}
