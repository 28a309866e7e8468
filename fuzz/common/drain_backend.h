#pragma once
// A sound back-end for the decoder's fuzz targets: it takes whatever the
// tracks queue at once, reading every byte, so both the ring reading and the
// timing paths run.

#include <algorithm>
#include <cstdint>

#include "decoder/sound_backend.h"

namespace fuzzsound {

// Takes whatever the tracks queue, at once.
inline bool Open(zanth::BackendTrack*, uint32_t) { return true; }
inline void Service() {}
inline void Close(zanth::BackendTrack*) {}
inline uint64_t Played(zanth::BackendTrack* t) {
  // Drains here, so both the ring reading and the timing paths run.
  const uint32_t n = t->fill.load();
  uint32_t left = n;
  while (left > 0) {
    const uint32_t run = std::min<uint32_t>(left, static_cast<uint32_t>(t->ringEnd - t->readPos));
    volatile uint8_t sink = t->readPos[run - 1];
    (void)sink;
    t->readPos += run;
    if (t->readPos == t->ringEnd) t->readPos = t->ringStart;
    left -= run;
  }
  t->fill.fetch_sub(n);
  auto* played = reinterpret_cast<uintptr_t*>(&t->backendData);
  *played += n;
  return *played;
}
inline void Reset(zanth::BackendTrack* t) { t->backendData = nullptr; }
inline void Stop(zanth::BackendTrack*) {}
inline bool Start(zanth::BackendTrack*) { return true; }
inline void VolumeAndPan(zanth::BackendTrack*, int32_t, int32_t) {}
inline const zanth::SoundBackend kDrain{"drain", Open, Service, Close, Played, Reset, Stop, Start, VolumeAndPan};

// Installs the table once for the fuzz program.
inline void InstallDrain() {
  static const bool installed = zanth::InstallSoundBackend(kDrain);
  (void)installed;
}

}  // namespace fuzzsound
