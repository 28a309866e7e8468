#pragma once
// The web sound back-end (WebAssembly build only): hands each open track's
// ring bytes to the page's sound device, `Module.zanthAudio` in JavaScript
// (web/zanth_audio.js: an AudioWorklet per track), and takes the played
// position from the device's audio clock.
//
// The device's side, called with a track id unique for the run:
//   open(id, sampleRate, channels, bitsPerSample) -> true when it can play
//   push(id, bytes)        the next PCM bytes as they are in the ring (copied at once)
//   played(id)             bytes played by the audio clock since open, reset or stop
//   stop(id, playedBytes)  pause; what it holds past playedBytes is dropped
//   start(id)              resume
//   reset(id)              drop everything; position 0
//   close(id)
// Without a device (no `Module.zanthAudio`, or one that cannot play) a
// track does not open and the file is timed by the clock.
//
// Every service moves what the ring holds to the device; a device that has
// played all it was given asks for priming (not one still waiting for its
// first sound since open, reset or start). stop keeps to the back-end
// contract: what the device had not played goes back to the ring while the
// decoder has not written over it, and otherwise counts as played.

#include "platform/sound_backend.h"

namespace platform {

// The back-end's table (name "web").
const SoundBackend& WebSoundBackend();

}  // namespace platform
