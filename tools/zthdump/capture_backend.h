#pragma once
// A sound back-end that plays nothing: every service takes all queued bytes
// of every open track and keeps them, so a dump holds all decoded sound.

#include <cstdint>
#include <vector>

#include "decoder/sound_backend.h"

namespace zthdump {

// The table to install before opening files.
const zanth::SoundBackend& CaptureBackend();

struct CapturedTrack {
  zanth::TrackFormat format;
  std::vector<uint8_t> pcm;
};

// What track i of the open files has played so far (empty format when the
// track never opened).
const CapturedTrack& Captured(int trackIndex);
void ClearCaptured();

}  // namespace zthdump
