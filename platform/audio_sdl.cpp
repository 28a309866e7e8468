#include "platform/audio_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "platform/audio_capture.h"

namespace platform {
namespace {

struct SdlTrack {
  SDL_AudioDeviceID device = 0;
  uint32_t targetQueued = 0;   // bytes kept queued in the device
  uint32_t handed = 0;         // bytes queued since open or reset
  uint32_t lastPosition = 0;
  bool fedSinceStart = false;  // something was queued since the device started
  std::shared_ptr<AudioCapture> capture;
};

BackendTrack*& Tracks() {
  static BackendTrack* tracks = nullptr;
  return tracks;
}

SdlTrack& Of(BackendTrack* track) { return *static_cast<SdlTrack*>(track->backendData); }

bool InitAudio() {
  static const bool ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return ready;
}

SDL_AudioDeviceID OpenDevice(const TrackFormat& f) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(f.sampleRate);
  want.format = f.bitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
  want.channels = static_cast<Uint8>(f.channels);
  want.samples = 1024;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware wants.
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

bool Open(BackendTrack* track, uint32_t /*openFlags*/) {
  const TrackFormat& f = track->format;
  if (f.sampleRate == 0 || (f.channels != 1 && f.channels != 2) || (f.bitsPerSample != 8 && f.bitsPerSample != 16)) {
    return false;
  }
  if (!InitAudio()) return false;
  const SDL_AudioDeviceID device = OpenDevice(f);
  if (device == 0) return false;
  auto* s = new SdlTrack;
  s->device = device;
  // A quarter second, in whole sample frames.
  s->targetQueued = std::max(f.BytesPerSecond() / 4 / f.BlockAlign(), 1u) * f.BlockAlign();
  s->capture = OpenAudioCapture(track->trackIndex, f.sampleRate, f.channels, f.bitsPerSample);
  track->backendData = s;
  track->next = Tracks();
  Tracks() = track;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void Feed(BackendTrack* track) {
  SdlTrack& s = Of(track);
  if (SDL_GetAudioDeviceStatus(s.device) == SDL_AUDIO_PAUSED) return;
  const uint32_t queued = SDL_GetQueuedAudioSize(s.device);
  if (queued == 0) track->needsPriming.store(true);
  if (queued >= s.targetQueued) return;
  uint32_t count = std::min(s.targetQueued - queued, track->fill.load());
  count -= count % track->format.BlockAlign();
  while (count > 0) {
    const uint32_t run = std::min<uint32_t>(count, static_cast<uint32_t>(track->ringEnd - track->readPos));
    if (SDL_QueueAudio(s.device, track->readPos, run) != 0) return;
    if (s.capture) AudioCaptureWrite(*s.capture, track->readPos, run);
    track->readPos += run;
    if (track->readPos == track->ringEnd) track->readPos = track->ringStart;
    track->fill.fetch_sub(run);
    s.handed += run;
    count -= run;
  }
}

void Service() {
  for (BackendTrack* t = Tracks(); t; t = t->next) Feed(t);
}

void Close(BackendTrack* track) {
  BackendTrack** link = &Tracks();
  while (*link && *link != track) link = &(*link)->next;
  if (*link) *link = track->next;
  track->next = nullptr;
  SdlTrack* s = &Of(track);
  SDL_CloseAudioDevice(s->device);
  delete s;
  track->backendData = nullptr;
}

uint32_t PlayedPosition(BackendTrack* track) {
  SdlTrack& s = Of(track);
  const uint32_t queued = SDL_GetQueuedAudioSize(s.device);
  const uint32_t position = s.handed - std::min(queued, s.handed);
  s.lastPosition = std::max(s.lastPosition, position);
  return s.lastPosition;
}

void Reset(BackendTrack* track) {
  SdlTrack& s = Of(track);
  SDL_ClearQueuedAudio(s.device);
  s.handed = 0;
  s.lastPosition = 0;
}

void Stop(BackendTrack* track) { SDL_PauseAudioDevice(Of(track).device, 1); }

bool Start(BackendTrack* track) {
  SDL_PauseAudioDevice(Of(track).device, 0);
  return true;
}

void VolumeAndPan(BackendTrack*, int32_t, int32_t) {}

constexpr SoundBackend kSdl = {
    "sdl", Open, Service, Close, PlayedPosition, Reset, Stop, Start, VolumeAndPan,
};

}  // namespace

const SoundBackend& SdlSoundBackend() { return kSdl; }

bool SdlAudioAvailable() {
  if (!InitAudio()) return false;
  const SDL_AudioDeviceID device = OpenDevice(TrackFormat{22050, 1, 16});
  if (device == 0) return false;
  SDL_CloseAudioDevice(device);
  return true;
}

}  // namespace platform
