/*
 * A fake sound back-end whose callbacks keep per-track state in one shared State, seven slots
 * indexed by each track's trackIndex. Open registers a track, and Close unregisters it. Take and
 * Drop then move bytes out of that track's ring, and Played reports the running total. Service
 * does this for every open track only when auto-drain is on. Stop blocks consumption until Start.
 */
#include "tests/support/fake_backend.h"

#include <algorithm>

#include "decoder/sound_backend.h"

namespace fakesound {

namespace {

struct State {
  platform::BackendTrack* tracks[7] = {};
  std::vector<uint8_t> taken[7];
  uint64_t played[7] = {};
  bool stopped[7] = {};
  bool hadSound[7] = {};  // took sound since open, reset or start
  bool autoDrain = false;
  int stops = 0, starts = 0;
};

// A function-local static, so every callback and test helper sees the same state; Clear resets
// only the taken bytes, auto-drain and counters.
State& S() {
  static State s;
  return s;
}

// Only a non-zero rate, 1 or 2 channels and 8 or 16 bits are accepted; any other format returns
// false and leaves the slot untouched.
bool Open(platform::BackendTrack* t, uint32_t) {
  const platform::TrackFormat& f = t->format;
  if (f.sampleRate == 0 || (f.channels != 1 && f.channels != 2) || (f.bitsPerSample != 8 && f.bitsPerSample != 16))
    return false;
  S().tracks[t->trackIndex] = t;
  S().played[t->trackIndex] = 0;
  S().stopped[t->trackIndex] = false;
  S().hadSound[t->trackIndex] = false;
  return true;
}

void Service() {
  if (!S().autoDrain) return;
  for (int i = 0; i < 7; ++i)
    if (S().tracks[i]) Take(i);
}

void Close(platform::BackendTrack* t) { S().tracks[t->trackIndex] = nullptr; }
uint64_t Played(platform::BackendTrack* t) { return S().played[t->trackIndex]; }
void Reset(platform::BackendTrack* t) {
  S().played[t->trackIndex] = 0;
  S().hadSound[t->trackIndex] = false;
  platform::DropQueuedSound(t);
}
void Stop(platform::BackendTrack* t) {
  ++S().stops;
  S().stopped[t->trackIndex] = true;
}
// Clearing hadSound lets a freshly started track sit empty without asking for priming.
bool Start(platform::BackendTrack* t) {
  ++S().starts;
  S().stopped[t->trackIndex] = false;
  S().hadSound[t->trackIndex] = false;
  return true;
}
void VolumeAndPan(platform::BackendTrack*, int32_t, int32_t) {}

const platform::SoundBackend kFake{"fake", Open, Service, Close, Played, Reset, Stop, Start, VolumeAndPan};

}  // namespace

const platform::SoundBackend& Table() { return kFake; }

bool Install() { return zanth::InstallSoundBackend(kFake); }

void Clear() {
  for (auto& t : S().taken) t.clear();
  S().autoDrain = false;
  S().stops = S().starts = 0;
}

void SetAutoDrain(bool on) { S().autoDrain = on; }

namespace {

// n of 0xFFFFFFFF means everything queued and never counts as running dry. For example, with fill
// 100 after earlier sound, n of 150 sets needsPriming and consumes 100.
void Consume(int i, uint32_t n, bool keep) {
  platform::BackendTrack* t = S().tracks[i];
  if (!t || S().stopped[i]) return;
  // Dry after sound asks for priming; before its first sound it only waits.
  if (n != 0xFFFFFFFFu && n > t->fill.load() && S().hadSound[i]) t->needsPriming = true;
  n = std::min(n, t->fill.load());
  if (n > 0) S().hadSound[i] = true;
  while (n > 0) {
    // Each run stops at ringEnd, so the copy never crosses it. From 100 bytes before the end, 300
    // bytes go as 100, a wrap to ringStart, then 200.
    const uint32_t run = std::min<uint32_t>(n, static_cast<uint32_t>(t->ringEnd - t->readPos));
    if (keep) S().taken[i].insert(S().taken[i].end(), t->readPos, t->readPos + run);
    t->readPos += run;
    if (t->readPos == t->ringEnd) t->readPos = t->ringStart;
    t->fill.fetch_sub(run);
    S().played[i] += run;
    n -= run;
  }
}

}  // namespace

void Take(int i, uint32_t n) { Consume(i, n, true); }
void Drop(int i, uint32_t n) { Consume(i, n, false); }

const std::vector<uint8_t>& Taken(int i) { return S().taken[i]; }
void SetPlayed(int i, uint64_t played) { S().played[i] = played; }
uint32_t Queued(int i) { return S().tracks[i] ? S().tracks[i]->fill.load() : 0; }
void RequestPriming(int i) {
  if (S().tracks[i]) S().tracks[i]->needsPriming = true;
}
int stops() { return S().stops; }
int starts() { return S().starts; }

}  // namespace fakesound
