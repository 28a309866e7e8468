#pragma once
// The SDL sound back-end: each open track gets its own SDL audio device in
// queue mode, fed from the track's ring.
//
// service keeps about a quarter second of each track queued in its device;
// a device whose queue has run empty after it played something asks for
// priming (needsPriming), as does one that was never fed. The played position
// is the bytes handed to the device less the bytes still queued, never
// decreasing; reset clears the queue and sets it to 0. stop pauses the device
// with its queue kept, start resumes it.
//
// With ZANTH_AUDIO_CAPTURE=path set, every byte handed to a device is also
// written to a WAV file (platform/audio_capture.h).
//
// Runs on the caller's thread; SDL plays the queue on its own thread.

#include "platform/sound_backend.h"

namespace platform {

// The back-end's table (name "sdl").
const SoundBackend& SdlSoundBackend();

// Starts SDL's audio and checks that a device opens (and closes it again);
// false when there is no usable sound device.
bool SdlAudioAvailable();

}  // namespace platform
