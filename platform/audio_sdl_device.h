#pragma once
// What the SDL sound outputs share: starting and stopping SDL's audio,
// opening devices (one per track of the sound back-ends, one per PCM output,
// one per tone), and the back-ends' bookkeeping of the bytes a device has
// played.
//
// SDL calls a device's callback on a thread of its own, holding the device's
// lock; SDL_LockAudioDevice takes the same lock on the caller's side.
// Used only inside platform/.

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/sound_backend.h"

namespace platform::sdl_audio {

// Starts SDL's audio and timer subsystems once per session; false (with the
// reason in LastError) when they cannot start.
bool Start();

// Counts the sessions: raised by EndSession, which ShutdownBackend calls
// before SDL_Quit. Devices and timers of an older session are gone.
uint32_t Session();
void EndSession();

// SDL's reason for the last failure.
std::string LastError();

// A device to open: the format SDL is asked for and the frames each callback
// takes. Without a callback the device plays what is queued (SDL_QueueAudio).
struct DeviceRequest {
  uint32_t sampleRate = 0;
  uint8_t channels = 0;
  SDL_AudioFormat format = AUDIO_S16SYS;
  uint16_t frames = 0;
  SDL_AudioCallback callback = nullptr;
  void* userdata = nullptr;
};

// Opens the default output device as asked; SDL converts to whatever the
// hardware wants. The device starts paused. 0 on failure; otherwise
// `framesGot`, when given, receives the frames per callback SDL chose. Every
// sound output of the platform opens its device here.
SDL_AudioDeviceID OpenDevice(const DeviceRequest& request, uint16_t* framesGot = nullptr);

// Opens a device for a track's format with `callback`, about 20 ms per callback.
SDL_AudioDeviceID OpenDevice(const TrackFormat& format, SDL_AudioCallback callback, void* userdata);

// Closes a device of the current session (one of an older session is gone already).
void CloseDevice(SDL_AudioDeviceID device, uint32_t session);

// The value of a silent byte for the format.
inline uint8_t SilenceByte(const TrackFormat& f) { return f.bitsPerSample == 16 ? 0 : 0x80; }

// Whether the format is one a device can play.
inline bool Playable(const TrackFormat& f) {
  return f.sampleRate != 0 && (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16);
}

// `count` bytes from the ring's read side into `out`, wrapping; moves the
// read position and lowers fill.
void TakeFromRing(BackendTrack* track, uint8_t* out, uint32_t count);

// Puts `count` bytes taken last back in front of the read position when the
// ring still holds them (the decoder has not written over them); returns
// whether it did.
bool GiveBackToRing(BackendTrack* track, uint32_t count);

// Milliseconds of a monotonic clock, for the position estimates.
uint64_t NowMs();

}  // namespace platform::sdl_audio
