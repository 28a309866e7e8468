#include "platform/audio_headless.h"

#include <algorithm>
#include <memory>

#include "platform/audio_capture.h"

namespace platform {
namespace {

struct HeadlessTrack {
  uint32_t bytesPerSecond = 0;
  uint32_t blockAlign = 1;
  bool paused = false;
  bool playing = false;        // a span is running: bytes are due by the clock
  bool hadSound = false;       // has played sound since open, reset or start
  uint32_t spanStartMs = 0;
  uint64_t spanBytes = 0;      // bytes taken since the span started
  uint64_t played = 0;         // bytes taken since open or reset
  std::shared_ptr<AudioCapture> capture;
};

struct Backend {
  AudioClock clock = nullptr;
  BackendTrack* tracks = nullptr;
};

Backend& State() {
  static Backend backend;
  return backend;
}

HeadlessTrack& Of(BackendTrack* track) { return *static_cast<HeadlessTrack*>(track->backendData); }

// Takes `count` bytes from the read side of the ring.
void Take(BackendTrack* track, HeadlessTrack& h, uint32_t count) {
  while (count > 0) {
    const uint32_t run = std::min<uint32_t>(count, static_cast<uint32_t>(track->ringEnd - track->readPos));
    if (h.capture) AudioCaptureWrite(*h.capture, track->readPos, run);
    track->readPos += run;
    if (track->readPos == track->ringEnd) track->readPos = track->ringStart;
    track->fill.fetch_sub(run);
    count -= run;
  }
}

// Plays the track up to the clock's `now`.
void Advance(BackendTrack* track, uint32_t now) {
  HeadlessTrack& h = Of(track);
  if (h.paused) return;
  if (!h.playing) {
    if (track->fill.load() == 0) {
      // Dry after sound: the decoder primes the track. Before its first
      // sound the device is only waiting.
      if (h.hadSound) track->needsPriming.store(true);
      return;
    }
    h.hadSound = true;
    h.playing = true;
    h.spanStartMs = now;
    h.spanBytes = 0;
  }
  uint64_t due = uint64_t{now - h.spanStartMs} * h.bytesPerSecond / 1000;
  due -= due % h.blockAlign;
  if (due <= h.spanBytes) return;
  const uint64_t wanted = due - h.spanBytes;
  const uint32_t available = track->fill.load();
  const uint32_t taken = static_cast<uint32_t>(std::min<uint64_t>(wanted, available));
  Take(track, h, taken);
  h.spanBytes += taken;
  h.played += taken;
  if (taken < wanted) {
    // Ran dry: the device stops until sound arrives again.
    h.playing = false;
    track->needsPriming.store(true);
  }
}

uint32_t Now() { return State().clock(); }

bool Open(BackendTrack* track, uint32_t /*openFlags*/) {
  const TrackFormat& f = track->format;
  if (f.sampleRate == 0 || (f.channels != 1 && f.channels != 2) || (f.bitsPerSample != 8 && f.bitsPerSample != 16)) {
    return false;
  }
  auto* h = new HeadlessTrack;
  h->bytesPerSecond = f.BytesPerSecond();
  h->blockAlign = f.BlockAlign();
  h->capture = OpenAudioCapture(track->trackIndex, f.sampleRate, f.channels, f.bitsPerSample);
  track->backendData = h;
  track->next = State().tracks;
  State().tracks = track;
  return true;
}

void Service() {
  const uint32_t now = Now();
  for (BackendTrack* t = State().tracks; t; t = t->next) Advance(t, now);
}

void Close(BackendTrack* track) {
  BackendTrack** link = &State().tracks;
  while (*link && *link != track) link = &(*link)->next;
  if (*link) *link = track->next;
  track->next = nullptr;
  delete &Of(track);
  track->backendData = nullptr;
}

uint64_t PlayedPosition(BackendTrack* track) {
  Advance(track, Now());
  return Of(track).played;
}

void Reset(BackendTrack* track) {
  DropQueuedSound(track);
  HeadlessTrack& h = Of(track);
  h.playing = false;
  h.hadSound = false;
  h.spanBytes = 0;
  h.played = 0;
}

void Stop(BackendTrack* track) {
  Advance(track, Now());
  HeadlessTrack& h = Of(track);
  h.paused = true;
  h.playing = false;
}

bool Start(BackendTrack* track) {
  Of(track).paused = false;
  Of(track).hadSound = false;
  return true;
}

void VolumeAndPan(BackendTrack*, int32_t, int32_t) {}

constexpr SoundBackend kHeadless = {
    "headless", Open, Service, Close, PlayedPosition, Reset, Stop, Start, VolumeAndPan,
};

}  // namespace

const SoundBackend& HeadlessSoundBackend(AudioClock clock) {
  if (clock) State().clock = clock;
  return kHeadless;
}

}  // namespace platform
