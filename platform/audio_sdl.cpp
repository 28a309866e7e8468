// The default SDL sound back-end: two blocks of up to a quarter second per
// track. A block holds only the track's own sound: SDL asks for sound in its
// own small pieces, so the callback plays silence only once the queued sound
// is used up (at the real end, or when the track ran dry), never inside it.

#include "platform/audio_sdl.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/audio_sdl_device.h"
#include "platform/debug_output.h"
#include "platform/time.h"

namespace platform {
namespace {

using namespace sdl_audio;

constexpr uint32_t kTestBlockWaitMs = 1000;

using Block = std::vector<uint8_t>;  // sound taken from the ring

struct BlockTrack {
  BackendTrack* track = nullptr;
  TrackFormat format;
  uint32_t byteRate = 0;
  uint32_t blockSize = 0;
  uint8_t silence = 0;
  SDL_AudioDeviceID device = 0;  // 0 while stopped
  uint32_t session = 0;
  std::shared_ptr<AudioCapture> capture;
  Block blocks[2];

  // Shared with the callback, under the device lock. A block is finished
  // ("done") while it is not in the queue.
  int queue[2] = {};
  int queued = 0;
  uint32_t offset = 0;         // bytes of the front block played
  uint64_t ringPlayed = 0;     // ring bytes played since open or reset
  std::atomic<bool> callbackRan{false};

  // Main thread: the device has been given sound since it was opened, reset
  // or restarted, so a device that has none queued has run dry.
  bool hadSound = false;

  // Main thread: the clock estimate over the blocks handed out.
  uint64_t playedBase = 0;     // bytes of spans that have ended
  uint64_t spanBytes = 0;      // ring bytes handed out in the running span
  uint64_t spanStartMs = 0;
  uint64_t spanDurationMs = 0;
  uint64_t lastPosition = 0;
};

BackendTrack*& Tracks() {
  static BackendTrack* tracks = nullptr;
  return tracks;
}

BlockTrack& Of(BackendTrack* track) { return *static_cast<BlockTrack*>(track->backendData); }

bool Live(const BlockTrack& b) { return b.device != 0 && b.session == Session(); }

// SDL's audio thread: plays the queued blocks in order, silence when there
// are none; a block is finished when its last byte has been taken.
void SDLCALL Callback(void* userdata, Uint8* out, int length) {
  BlockTrack& b = *static_cast<BlockTrack*>(userdata);
  b.callbackRan.store(true);
  uint32_t left = static_cast<uint32_t>(length);
  while (left > 0) {
    if (b.queued == 0) {
      std::fill(out, out + left, b.silence);
      return;
    }
    const Block& block = b.blocks[b.queue[0]];
    const uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(block.size()) - b.offset);
    std::copy_n(block.data() + b.offset, n, out);
    b.ringPlayed += n;
    if (b.capture) AudioCaptureWrite(*b.capture, block.data() + b.offset, n);
    b.offset += n;
    out += n;
    left -= n;
    if (b.offset == block.size()) {
      b.queue[0] = b.queue[1];
      --b.queued;
      b.offset = 0;
    }
  }
}

void Fail(const std::string& reason) { DebugOutput("SDL audio open failed - error: " + reason + "\r\n"); }

// Opens the device and waits for it to start playing, as a test that it
// exists and works: one that has not called back within a second is absent.
bool OpenDeviceAndTest(BlockTrack& b) {
  if (!Start()) {
    Fail(LastError());
    return false;
  }
  b.callbackRan.store(false);
  b.device = OpenDevice(b.format, Callback, &b);
  if (b.device == 0) {
    Fail(LastError());
    return false;
  }
  b.session = Session();
  SDL_PauseAudioDevice(b.device, 0);
  for (uint32_t waited = 0; !b.callbackRan.load() && waited < kTestBlockWaitMs; ++waited) SleepMs(1);
  if (!b.callbackRan.load()) {
    CloseDevice(b.device, b.session);
    b.device = 0;
    Fail("the device does not play");
    return false;
  }
  return true;
}

bool Open(BackendTrack* track, uint32_t /*openFlags*/) {
  if (!Playable(track->format)) return false;
  DebugOutput("Using standard SDL audio\r\n");
  auto b = std::make_unique<BlockTrack>();
  b->track = track;
  b->format = track->format;
  b->byteRate = track->format.BytesPerSecond();
  b->blockSize = (b->byteRate / 4 + 4095) / 4096 * 4096;
  b->silence = SilenceByte(track->format);
  for (Block& block : b->blocks) block.reserve(b->blockSize);
  b->capture = OpenAudioCapture(track->trackIndex, track->format.sampleRate, track->format.channels,
                                track->format.bitsPerSample);
  if (!OpenDeviceAndTest(*b)) return false;
  track->backendData = b.release();
  track->next = Tracks();
  Tracks() = track;
  return true;
}

// Hands one finished block to the device when the ring has sound for it.
void Feed(BackendTrack* track) {
  BlockTrack& b = Of(track);
  if (!Live(b)) return;
  SDL_LockAudioDevice(b.device);
  const int queued = b.queued;
  const int finished = queued == 0 ? 0 : (queued == 1 ? 1 - b.queue[0] : -1);
  SDL_UnlockAudioDevice(b.device);
  const uint32_t fill = track->fill.load();
  // Run dry: the device played all it was given and the ring has nothing
  // more. A device that has not had sound yet is only waiting for its first.
  if (queued == 0 && fill <= 3 && b.hadSound) track->needsPriming.store(true);
  if (finished < 0 || fill <= 3) return;
  uint32_t count = std::min(fill, b.blockSize);
  count -= count % b.format.BlockAlign();
  if (count == 0) return;
  // The callback leaves a finished block alone, so it is written unlocked.
  Block& block = b.blocks[finished];
  block.resize(count);
  TakeFromRing(track, block.data(), count);
  b.hadSound = true;
  SDL_LockAudioDevice(b.device);
  b.queue[b.queued++] = finished;
  SDL_UnlockAudioDevice(b.device);

  const uint64_t now = NowMs();
  if (b.spanStartMs + b.spanDurationMs <= now) {
    b.playedBase += b.spanBytes;
    b.spanStartMs = now;
    b.spanBytes = count;
  } else {
    b.spanBytes += count;
  }
  b.spanDurationMs = b.spanBytes * 1000 / b.byteRate;
}

void Service() {
  for (BackendTrack* t = Tracks(); t; t = t->next) Feed(t);
}

uint64_t PlayedPosition(BackendTrack* track) {
  BlockTrack& b = Of(track);
  const uint64_t now = NowMs();
  uint64_t estimate = b.playedBase + b.spanBytes;
  if (now < b.spanStartMs + b.spanDurationMs)
    estimate = b.playedBase + b.spanBytes * (now - b.spanStartMs) / b.spanDurationMs;
  uint64_t played = b.ringPlayed;
  if (Live(b)) {
    SDL_LockAudioDevice(b.device);
    played = b.ringPlayed;
    SDL_UnlockAudioDevice(b.device);
  }
  b.lastPosition = std::max(b.lastPosition, std::min(estimate, played));
  return b.lastPosition;
}

// Closes the device; returns the ring bytes it held and had not played.
uint32_t CloseAndCountHeld(BlockTrack& b) {
  // A device of an ended session is gone with its thread: no lock needed.
  const bool live = Live(b);
  if (live) SDL_LockAudioDevice(b.device);
  uint32_t held = 0;
  for (int i = 0; i < b.queued; ++i) {
    held += static_cast<uint32_t>(b.blocks[b.queue[i]].size()) - (i == 0 ? b.offset : 0);
  }
  if (live) {
    SDL_UnlockAudioDevice(b.device);
    CloseDevice(b.device, b.session);
  }
  b.device = 0;
  b.queued = 0;
  b.offset = 0;
  b.hadSound = false;
  return held;
}

void Stop(BackendTrack* track) {
  BlockTrack& b = Of(track);
  const uint32_t held = CloseAndCountHeld(b);
  // What the device held goes back to the ring, or counts as played when the
  // decoder has already written over it.
  if (!GiveBackToRing(track, held)) b.ringPlayed += held;
  b.playedBase = b.lastPosition = b.ringPlayed;
  b.spanBytes = b.spanDurationMs = 0;
}

bool Start(BackendTrack* track) {
  BlockTrack& b = Of(track);
  if (Live(b)) return true;
  if (b.device != 0) Stop(track);  // its session ended while it played
  return OpenDeviceAndTest(b);
}

void Reset(BackendTrack* track) {
  BlockTrack& b = Of(track);
  if (Live(b)) SDL_LockAudioDevice(b.device);
  b.queued = 0;
  b.offset = 0;
  b.ringPlayed = 0;
  if (Live(b)) SDL_UnlockAudioDevice(b.device);
  b.hadSound = false;
  b.playedBase = b.spanBytes = b.spanDurationMs = b.lastPosition = 0;
  DropQueuedSound(track);
}

void Close(BackendTrack* track) {
  BackendTrack** link = &Tracks();
  while (*link && *link != track) link = &(*link)->next;
  if (*link) *link = track->next;
  track->next = nullptr;
  BlockTrack* b = &Of(track);
  CloseAndCountHeld(*b);
  delete b;
  track->backendData = nullptr;
}

void VolumeAndPan(BackendTrack*, int32_t, int32_t) {}

constexpr SoundBackend kSdl = {
    "sdl", Open, Service, Close, PlayedPosition, Reset, Stop, Start, VolumeAndPan,
};

void SDLCALL SilenceCallback(void* userdata, Uint8* out, int length) {
  std::fill(out, out + length, *static_cast<uint8_t*>(userdata));
}

}  // namespace

const SoundBackend& SdlSoundBackend() { return kSdl; }

bool SdlAudioAvailable() {
  if (!Start()) return false;
  static uint8_t silence = 0;
  const SDL_AudioDeviceID device = OpenDevice(TrackFormat{22050, 1, 16}, SilenceCallback, &silence);
  if (device == 0) return false;
  CloseDevice(device, Session());
  return true;
}

uint32_t SdlAudioSession() { return Session(); }

}  // namespace platform
