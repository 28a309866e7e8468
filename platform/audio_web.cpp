#include "platform/audio_web.h"

#include <emscripten.h>

#include <algorithm>

// clang-format off
// The device a track opened on stays its device until it closes, whatever
// Module.zanthAudio is set to meanwhile.
EM_JS(int, zanth_audio_open, (int id, int rate, int channels, int bits), {
  const d = Module["zanthAudio"];
  if (!d || !d.open(id, rate, channels, bits)) return 0;
  (Module["zanthAudioTracks"] = Module["zanthAudioTracks"] || {})[id] = d;
  return 1;
});
EM_JS(void, zanth_audio_push, (int id, const uint8_t* bytes, uint32_t count), {
  Module["zanthAudioTracks"][id].push(id, HEAPU8.subarray(bytes, bytes + count));
});
EM_JS(double, zanth_audio_played, (int id), {
  return Module["zanthAudioTracks"][id].played(id);
});
EM_JS(void, zanth_audio_stop, (int id, double playedBytes), {
  Module["zanthAudioTracks"][id].stop(id, playedBytes);
});
EM_JS(void, zanth_audio_start, (int id), {
  Module["zanthAudioTracks"][id].start(id);
});
EM_JS(void, zanth_audio_reset, (int id), {
  Module["zanthAudioTracks"][id].reset(id);
});
EM_JS(void, zanth_audio_close, (int id), {
  const tracks = Module["zanthAudioTracks"];
  tracks[id].close(id);
  delete tracks[id];
});
// clang-format on

namespace platform {
namespace {

struct WebTrack {
  int id = 0;
  uint32_t blockAlign = 1;
  bool paused = false;
  bool hadSound = false;  // given sound since open, reset or start
  uint64_t sent = 0;    // bytes given to the device since open or reset
  uint64_t played = 0;  // bytes the device has played of them
};

struct Backend {
  int nextId = 1;
  BackendTrack* tracks = nullptr;
};

Backend& State() {
  static Backend backend;
  return backend;
}

WebTrack& Of(BackendTrack* track) { return *static_cast<WebTrack*>(track->backendData); }

// The device's position, whole sample frames, never back and never past what it was given.
uint64_t UpdatePlayed(WebTrack& w) {
  if (w.paused) return w.played;
  const double reported = zanth_audio_played(w.id);
  uint64_t p = reported > 0 ? static_cast<uint64_t>(reported) : 0;
  p -= p % w.blockAlign;
  p = std::min(p, w.sent);
  w.played = std::max(w.played, p);
  return w.played;
}

void Feed(BackendTrack* track) {
  WebTrack& w = Of(track);
  if (w.paused) return;
  uint32_t n = track->fill.load();
  n -= n % w.blockAlign;
  if (n > 0) w.hadSound = true;
  while (n > 0) {
    const uint32_t run = std::min<uint32_t>(n, static_cast<uint32_t>(track->ringEnd - track->readPos));
    zanth_audio_push(w.id, track->readPos, run);
    track->readPos += run;
    if (track->readPos == track->ringEnd) track->readPos = track->ringStart;
    track->fill.fetch_sub(run);
    w.sent += run;
    n -= run;
  }
  // A device that has played everything it was given wants more; before its
  // first sound it is only waiting.
  if (w.hadSound && UpdatePlayed(w) >= w.sent) track->needsPriming.store(true);
}

bool Open(BackendTrack* track, uint32_t /*openFlags*/) {
  const TrackFormat& f = track->format;
  if (f.sampleRate == 0 || (f.channels != 1 && f.channels != 2) || (f.bitsPerSample != 8 && f.bitsPerSample != 16))
    return false;
  const int id = State().nextId++;
  if (!zanth_audio_open(id, static_cast<int>(f.sampleRate), f.channels, f.bitsPerSample)) return false;
  auto* w = new WebTrack;
  w->id = id;
  w->blockAlign = f.BlockAlign();
  track->backendData = w;
  track->next = State().tracks;
  State().tracks = track;
  return true;
}

void Service() {
  for (BackendTrack* t = State().tracks; t; t = t->next) Feed(t);
}

void Close(BackendTrack* track) {
  BackendTrack** link = &State().tracks;
  while (*link && *link != track) link = &(*link)->next;
  if (*link) *link = track->next;
  track->next = nullptr;
  zanth_audio_close(Of(track).id);
  delete &Of(track);
  track->backendData = nullptr;
}

uint64_t PlayedPosition(BackendTrack* track) { return UpdatePlayed(Of(track)); }

void Reset(BackendTrack* track) {
  WebTrack& w = Of(track);
  zanth_audio_reset(w.id);
  DropQueuedSound(track);
  w.sent = 0;
  w.played = 0;
  w.hadSound = false;
}

void Stop(BackendTrack* track) {
  WebTrack& w = Of(track);
  if (w.paused) return;
  const uint64_t played = UpdatePlayed(w);
  w.paused = true;
  // The bytes the device held and had not played lie just before the read
  // position, unless the decoder has written over them since.
  const uint64_t held = w.sent - played;
  const uint32_t size = static_cast<uint32_t>(track->ringEnd - track->ringStart);
  if (held > 0 && track->fill.load() + held <= size) {
    const uint32_t offset = static_cast<uint32_t>(track->readPos - track->ringStart);
    track->readPos = track->ringStart + (offset + size - static_cast<uint32_t>(held)) % size;
    track->fill.fetch_add(static_cast<uint32_t>(held));
    w.sent = played;
  }
  w.played = w.sent;
  zanth_audio_stop(w.id, static_cast<double>(w.played));
}

bool Start(BackendTrack* track) {
  WebTrack& w = Of(track);
  if (!w.paused) return true;
  w.paused = false;
  w.hadSound = false;
  zanth_audio_start(w.id);
  return true;
}

void VolumeAndPan(BackendTrack*, int32_t, int32_t) {}

constexpr SoundBackend kWeb = {
    "web", Open, Service, Close, PlayedPosition, Reset, Stop, Start, VolumeAndPan,
};

}  // namespace

const SoundBackend& WebSoundBackend() { return kWeb; }

}  // namespace platform
