// The hint-file parser of ZanthC on any text: it must neither crash nor
// write outside the per-frame arrays, and every frame it sets must be one of
// the run's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compressor/hint_file.h"
#include "compressor/rate_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the run: its first frame number and length.
  const int32_t first = static_cast<int8_t>(data[0]);
  const int32_t frames = data[1] % 64;
  zanthc::FrameHints hints;
  zanthc::InitHints(hints, frames);
  const zanthc::HintContext context{first, frames, 1000000, static_cast<uint32_t>(frames ? frames : 1), 6667};
  std::vector<std::string> warnings;
  zanthc::ApplyHintText(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2), context, hints,
                        &warnings);
  if (hints.keyFrame.size() != static_cast<size_t>(frames) || hints.rateOverride.size() != static_cast<size_t>(frames))
    std::abort();
  for (int32_t rate : hints.rateOverride) {
    if (rate != -1 && !(rate >= 0 && rate <= 100) && rate < 1000 && !(rate >= -600 && rate <= -401)) std::abort();
    if (rate > zanthc::kMaxBytesPerSecond) std::abort();  // three times it must fit the budget's arithmetic
  }
  return 0;
}
