#pragma once
// The headless sound back-end: a stand-in device with no sound hardware that
// plays each open track's ring at the track's real byte rate.
//
// A track starts playing at the first service (or position query) that finds
// bytes in its ring; from then on, by the clock, it takes byte rate x elapsed
// ms / 1000 bytes (whole sample frames) out of the ring. When the ring holds
// fewer bytes than are due, the track takes what there is, stops, and asks for
// priming (needsPriming); it starts again when bytes arrive. A track with
// nothing to play asks for priming at every service, as an idle device does.
//
// The played position is the count of bytes taken out of the ring since open
// or reset: exact, monotonic, and brought up to the clock by every query.
// stop freezes it (pause) and start resumes; reset sets it to 0.
//
// With ZANTH_AUDIO_CAPTURE=path set, every byte played is also written to a
// WAV file (platform/audio_capture.h: track i > 0 to path_<i>).
//
// Runs on the caller's thread only.

#include <cstdint>

#include "platform/sound_backend.h"

namespace platform {

using AudioClock = uint32_t (*)();  // milliseconds, wrapping at 2^32

// The back-end's table (name "headless"). `clock` is the time source for
// every track; the latest one given is used.
const SoundBackend& HeadlessSoundBackend(AudioClock clock);

}  // namespace platform
