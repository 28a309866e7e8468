// The SDL sound back-end with a half-second device ring per track, serviced
// by a 75 ms timer as well as by the decoder. The device ring holds only the
// track's own sound: once the play cursor reaches its end the callback plays
// silence by itself, so no silence is ever queued in front of sound that
// arrives later.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/audio_sdl.h"
#include "platform/audio_sdl_device.h"
#include "platform/debug_output.h"

namespace platform {
namespace {

using namespace sdl_audio;

constexpr uint32_t kTimerMs = 75;
constexpr uint64_t kServiceGapMs = 10;

struct RingTrack {
  BackendTrack* track = nullptr;
  TrackFormat format;
  uint32_t byteRate = 0;
  uint32_t size = 0;  // of the device ring
  uint8_t silence = 0;
  std::vector<uint8_t> ring;
  SDL_AudioDeviceID device = 0;  // 0 while stopped
  uint32_t session = 0;
  std::shared_ptr<AudioCapture> capture;

  // Shared with the callback, under the device lock.
  uint32_t playAt = 0;           // the play cursor
  uint32_t writeAt = 0;          // where the next bytes go
  uint32_t queued = 0;           // bytes from the play cursor to the write position
  bool playing = false;          // has sound queued or is playing it
  bool passedEnd = false;        // played all the sound it had while playing
  uint64_t ringPlayed = 0;       // ring bytes played since open or reset
  uint64_t playedBeforeCallback = 0;  // ringPlayed when the last callback began

  // Under the busy counter: the position as reported.
  uint64_t lastRaw = 0;
  uint64_t rawChangedMs = 0;
  uint64_t lastPosition = 0;
};

struct Backend {
  BackendTrack* tracks = nullptr;
  std::atomic<int> busy{0};
  uint64_t lastServiceMs = 0;
  SDL_TimerID timer = 0;
  uint32_t timerSession = 0;
  void* window = nullptr;
};

Backend& State() {
  static Backend backend;
  return backend;
}

RingTrack& Of(BackendTrack* track) { return *static_cast<RingTrack*>(track->backendData); }

bool Live(const RingTrack& r) { return r.device != 0 && r.session == Session(); }

// Holds the busy counter for an operation that must not overlap the service:
// waits for a running service to finish.
class Busy {
 public:
  Busy() {
    while (State().busy.fetch_add(1) != 0) {
      State().busy.fetch_sub(1);
      std::this_thread::yield();
    }
  }
  ~Busy() { State().busy.fetch_sub(1); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

// SDL's audio thread: plays the queued bytes from the play cursor while the
// device ring plays, silence otherwise.
void SDLCALL Callback(void* userdata, Uint8* out, int length) {
  RingTrack& r = *static_cast<RingTrack*>(userdata);
  r.playedBeforeCallback = r.ringPlayed;
  uint32_t left = static_cast<uint32_t>(length);
  if (r.playing && r.queued == 0) r.passedEnd = true;
  while (left > 0) {
    if (!r.playing || r.queued == 0) {
      std::memset(out, r.silence, left);
      return;
    }
    const uint32_t n = std::min({left, r.queued, r.size - r.playAt});
    std::memcpy(out, r.ring.data() + r.playAt, n);
    r.ringPlayed += n;
    if (r.capture) AudioCaptureWrite(*r.capture, r.ring.data() + r.playAt, n);
    r.playAt = (r.playAt + n) % r.size;
    r.queued -= n;
    out += n;
    left -= n;
  }
}

// Copies `count` bytes from the track's ring to the device ring at its write
// position, wrapping.
void WriteToDeviceRing(RingTrack& r, BackendTrack* track, uint32_t count) {
  uint32_t at = r.writeAt;
  while (count > 0) {
    const uint32_t run = std::min(count, r.size - at);
    TakeFromRing(track, r.ring.data() + at, run);
    at = (at + run) % r.size;
    count -= run;
  }
}

void Refill(BackendTrack* track) {
  RingTrack& r = Of(track);
  if (!Live(r)) return;
  const uint32_t fill = track->fill.load();
  SDL_LockAudioDevice(r.device);
  if (r.passedEnd) {
    // Played everything it had: stop and rewind. With nothing in the ring
    // either, the track has run dry and the decoder primes it with silence.
    if (fill < 4) track->needsPriming.store(true);
    r.playing = r.passedEnd = false;
    r.playAt = r.writeAt = r.queued = 0;
  }
  const uint32_t free = r.size - r.queued;
  SDL_UnlockAudioDevice(r.device);
  if (free <= r.size / 4 || fill < 4) return;
  // The callback reads only the queued bytes, so the free part is written unlocked.
  const uint32_t count = std::min(free, fill) & ~3u;
  WriteToDeviceRing(r, track, count);
  SDL_LockAudioDevice(r.device);
  r.writeAt = (r.writeAt + count) % r.size;
  r.queued += count;
  r.playing = true;  // the device ring plays once it holds sound
  SDL_UnlockAudioDevice(r.device);
}

void Service() {
  Backend& b = State();
  // The timer thread and the decoder's thread never service at once; the
  // one that finds the other at work returns.
  if (b.busy.fetch_add(1) != 0) {
    b.busy.fetch_sub(1);
    return;
  }
  const uint64_t now = NowMs();
  if (now - b.lastServiceMs >= kServiceGapMs) {
    b.lastServiceMs = now;
    for (BackendTrack* t = b.tracks; t; t = t->next) Refill(t);
  }
  b.busy.fetch_sub(1);
}

Uint32 SDLCALL TimerTick(Uint32 interval, void*) {
  Service();
  return interval;
}

bool CreateDeviceRing(RingTrack& r) {
  r.device = OpenDevice(r.format, Callback, &r);
  if (r.device == 0) {
    DebugOutput("Unable to create sound buffer - Error: " + LastError() + "\r\n");
    return false;
  }
  r.session = Session();
  r.playAt = r.writeAt = r.queued = 0;
  r.playing = r.passedEnd = false;
  SDL_PauseAudioDevice(r.device, 0);
  DebugOutput("Created sound buffer #:" + std::to_string(r.device) + "\r\n");
  return true;
}

// Closes the device; returns the ring bytes it held and had not played.
uint32_t CloseAndCountHeld(RingTrack& r) {
  // A device of an ended session is gone with its thread: no lock needed.
  const bool live = Live(r);
  if (live) SDL_LockAudioDevice(r.device);
  const uint32_t held = r.queued;
  if (live) {
    SDL_UnlockAudioDevice(r.device);
    CloseDevice(r.device, r.session);
  }
  r.device = 0;
  r.playing = r.passedEnd = false;
  r.playAt = r.writeAt = r.queued = 0;
  return held;
}

bool StartSubsystems() {
  if (Start()) return true;
  DebugOutput("Unable to start SDL audio - error: " + LastError() + "\r\n");
  return false;
}

bool Open(BackendTrack* track, uint32_t /*openFlags*/) {
  if (!Playable(track->format)) return false;
  Busy busy;
  DebugOutput("Using SDL audio ring\n\r\n");
  if (!StartSubsystems()) return false;
  const char* driver = SDL_GetCurrentAudioDriver();
  DebugOutput(std::string("Using audio driver: ") + (driver ? driver : "none") + "\r\n");
  auto r = std::make_unique<RingTrack>();
  r->track = track;
  r->format = track->format;
  r->byteRate = track->format.BytesPerSecond();
  r->size = (r->byteRate / 2 + 4095) / 4096 * 4096;
  r->silence = SilenceByte(track->format);
  r->ring.assign(r->size, r->silence);
  r->capture = OpenAudioCapture(track->trackIndex, track->format.sampleRate, track->format.channels,
                                track->format.bitsPerSample);
  if (!CreateDeviceRing(*r)) return false;
  Backend& b = State();
  track->backendData = r.release();
  track->next = b.tracks;
  b.tracks = track;
  if (b.timerSession != Session()) {
    b.timer = SDL_AddTimer(kTimerMs, TimerTick, nullptr);
    b.timerSession = Session();
  }
  return true;
}

void Close(BackendTrack* track) {
  Busy busy;
  BackendTrack** link = &State().tracks;
  while (*link && *link != track) link = &(*link)->next;
  if (*link) *link = track->next;
  track->next = nullptr;
  RingTrack* r = &Of(track);
  CloseAndCountHeld(*r);
  delete r;
  track->backendData = nullptr;
}

uint64_t PlayedPosition(BackendTrack* track) {
  Busy busy;
  RingTrack& r = Of(track);
  uint64_t played = r.ringPlayed, raw = r.ringPlayed;
  if (Live(r)) {
    SDL_LockAudioDevice(r.device);
    played = r.ringPlayed;
    raw = r.playedBeforeCallback;
    SDL_UnlockAudioDevice(r.device);
  }
  const uint64_t now = NowMs();
  if (raw != r.lastRaw) {
    r.lastRaw = raw;
    r.rawChangedMs = now;
  }
  // Between callbacks the device plays on: carry the count on by the clock,
  // up to what the device has taken.
  const uint64_t estimate = raw + (now - r.rawChangedMs) * r.byteRate / 1000;
  r.lastPosition = std::max(r.lastPosition, std::min(estimate, played));
  return r.lastPosition;
}

// Stop, with the busy counter held.
void Release(BackendTrack* track) {
  RingTrack& r = Of(track);
  const uint32_t held = CloseAndCountHeld(r);
  if (!GiveBackToRing(track, held)) r.ringPlayed += held;
  r.playedBeforeCallback = r.lastRaw = r.lastPosition = r.ringPlayed;
}

void Stop(BackendTrack* track) {
  Busy busy;
  Release(track);
}

bool Start(BackendTrack* track) {
  Busy busy;
  RingTrack& r = Of(track);
  if (Live(r)) return true;
  if (r.device != 0) Release(track);  // its session ended while it played
  return StartSubsystems() && CreateDeviceRing(r);
}

void Reset(BackendTrack* track) {
  Busy busy;
  RingTrack& r = Of(track);
  if (Live(r)) SDL_LockAudioDevice(r.device);
  r.playing = r.passedEnd = false;
  r.playAt = r.writeAt = r.queued = 0;
  r.ringPlayed = r.playedBeforeCallback = 0;
  if (Live(r)) SDL_UnlockAudioDevice(r.device);
  r.lastRaw = r.lastPosition = 0;
  r.rawChangedMs = NowMs();
  // Dropped here, under the busy counter: the timer's service must not be
  // taking from the ring while it is emptied.
  DropQueuedSound(track);
}

void VolumeAndPan(BackendTrack*, int32_t, int32_t) {}

constexpr SoundBackend kSdlRing = {
    "sdl-ring", Open, Service, Close, PlayedPosition, Reset, Stop, Start, VolumeAndPan,
};

}  // namespace

const SoundBackend& SdlRingSoundBackend() { return kSdlRing; }

void SdlSoundWindow(void* window) {
  State().window = window;
  DebugOutput("SDL audio using window: " + std::to_string(reinterpret_cast<uintptr_t>(window)) + "\r\n");
}

void ShutdownSdlAudio() {
  Busy busy;
  Backend& b = State();
  if (b.timer != 0 && b.timerSession == Session()) SDL_RemoveTimer(b.timer);
  b.timer = 0;
  EndSession();
}

}  // namespace platform
