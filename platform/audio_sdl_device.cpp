#include "platform/audio_sdl_device.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace platform::sdl_audio {
namespace {

struct SessionState {
  std::atomic<uint32_t> session{1};
  uint32_t startedSession = 0;  // the session in which the subsystems were started
};

SessionState& State() {
  static SessionState state;
  return state;
}

}  // namespace

bool Start() {
  SessionState& s = State();
  if (s.startedSession == s.session.load()) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_TIMER) != 0) return false;
  s.startedSession = s.session.load();
  return true;
}

uint32_t Session() { return State().session.load(); }

void EndSession() {
  // The subsystems go down with SDL_Quit; the next Start brings them up anew.
  State().session.fetch_add(1);
}

std::string LastError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown";
}

SDL_AudioDeviceID OpenDevice(const DeviceRequest& request, uint16_t* framesGot) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(request.sampleRate);
  want.format = request.format;
  want.channels = request.channels;
  want.samples = request.frames;
  want.callback = request.callback;
  want.userdata = request.userdata;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device != 0 && framesGot) *framesGot = have.samples;
  return device;
}

SDL_AudioDeviceID OpenDevice(const TrackFormat& f, SDL_AudioCallback callback, void* userdata) {
  DeviceRequest request;
  request.sampleRate = f.sampleRate;
  request.channels = static_cast<uint8_t>(f.channels);
  request.format = f.bitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
  // About 20 ms per callback at the usual rates: small against the quarter
  // second blocks and the half second ring the back-ends keep.
  request.frames = static_cast<uint16_t>(std::clamp<uint32_t>(f.sampleRate / 50, 64, 4096));
  request.callback = callback;
  request.userdata = userdata;
  return OpenDevice(request);
}

void CloseDevice(SDL_AudioDeviceID device, uint32_t session) {
  if (device != 0 && session == Session()) SDL_CloseAudioDevice(device);
}

void TakeFromRing(BackendTrack* track, uint8_t* out, uint32_t count) {
  while (count > 0) {
    const uint32_t run = std::min<uint32_t>(count, static_cast<uint32_t>(track->ringEnd - track->readPos));
    std::memcpy(out, track->readPos, run);
    out += run;
    track->readPos += run;
    if (track->readPos == track->ringEnd) track->readPos = track->ringStart;
    track->fill.fetch_sub(run);
    count -= run;
  }
}

bool GiveBackToRing(BackendTrack* track, uint32_t count) {
  const uint32_t size = static_cast<uint32_t>(track->ringEnd - track->ringStart);
  // The decoder writes into the free part of the ring from its write position
  // on; the bytes just before the read position are the last it reaches.
  if (count == 0) return true;
  if (count > size - track->fill.load()) return false;
  const uint32_t offset = static_cast<uint32_t>(track->readPos - track->ringStart);
  track->readPos = track->ringStart + (offset + size - count) % size;
  track->fill.fetch_add(count);
  return true;
}

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace platform::sdl_audio
