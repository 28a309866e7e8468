#pragma once
// The two SDL sound back-ends. Each open track gets its own SDL audio device
// whose callback plays what the back-end gave it; SDL converts to whatever
// the hardware wants.
//
// "sdl" (the default): two blocks per track, each up to a quarter second of
// bytes (byte rate / 4 rounded up to 4096). service fills at most one
// finished block per track per call with what the ring holds (never padded:
// SDL asks for sound in its own small pieces, so the callback plays silence
// only once everything queued is played) and hands it to the device. A
// device that has had sound, has none queued and finds the ring empty has
// run dry and asks for priming; one still waiting for its first sound does
// not. A new device must start playing within a second (the first callback),
// or the open fails. The played position is estimated from the clock over
// the blocks handed out, never beyond what the device took. stop closes the
// device, start opens it again.
//
// "sdl-ring" (chosen by ZanthSoundViaDirectSound / SYSTEMUSEDIRECTSOUND): a
// device ring of half a second (byte rate / 2 rounded up to 4096) that plays
// once it holds sound. service refills it when more than a quarter is free
// (whole multiples of 4 bytes from the ring). The device ring holds only the
// track's sound, no silence: once the play cursor has passed the end of its
// sound the device plays silence by itself, and service stops and rewinds
// the device ring, asking for priming when the track's ring is empty too. An
// SDL timer runs service every 75 ms besides the decoder's own calls; a busy
// counter lets only one of them work at a time, at most once per 10 ms, and
// is held around every other operation. The played position is the ring
// bytes played, carried on by the clock between the device's callbacks and
// never beyond what the device took. stop closes the device, start opens it
// again.
//
// Both give back, on stop, what the device held and had not played (see
// platform/sound_backend.h). With ZANTH_AUDIO_CAPTURE=path set, every ring
// byte a device plays is also written to a WAV file (platform/audio_capture.h).
// With debug output on (platform/debug_output.h) both say which back-end and
// device they use and why an open failed.

#include "platform/sound_backend.h"

namespace platform {

const SoundBackend& SdlSoundBackend();
const SoundBackend& SdlRingSoundBackend();

// Starts SDL's audio and checks that a device opens (and closes it again);
// false when there is no usable sound device.
bool SdlAudioAvailable();

// Ends the SDL audio session before SDL_Quit (called by ShutdownBackend): the
// ring back-end's timer stops, and devices of tracks still open are taken as
// gone. A later open or SdlAudioAvailable starts SDL's audio anew.
void ShutdownSdlAudio();

// Counts SDL audio sessions (raised by ShutdownSdlAudio), so that a table
// installed in an ended session can be told apart.
uint32_t SdlAudioSession();

// Remembers the program's window for the ring back-end (there is nothing to
// tie it to on this platform; the debug output names it).
void SdlSoundWindow(void* window);

}  // namespace platform
