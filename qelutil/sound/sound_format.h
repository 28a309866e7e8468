#pragma once
// The layout of PCM as the sound readers deliver it and the sound writer
// takes it: 8-bit unsigned or 16-bit signed little-endian samples, stereo
// interleaved left then right.

#include <cstdint>

#include "qelutil/progress.h"

namespace qel::sound {

struct SoundFormat {
  uint32_t rate = 0;      // sample frames per second
  uint32_t bits = 16;     // 8 or 16
  uint32_t channels = 1;  // 1 or 2

  uint32_t blockAlign() const { return bits / 8 * channels; }
  uint32_t bytesPerSecond() const { return blockAlign() * rate; }
  bool operator==(const SoundFormat&) const = default;
};

// The progress routine of the opening calls (qelutil/progress.h): text and
// qel::ProgressKind; returns the stop flag. May be null.
using SoundProgress = qel::ProgressRoutine;

}  // namespace qel::sound
