/*
 * Fakes the sound backend for tests. Open registers each track by its index, and test helpers
 * drain a track's queued ring bytes into a per-track log, counting them as played. Callbacks and
 * helpers share one function-local static State. Clear empties the logs and zeroes the counters
 * but keeps registered tracks and played counts.
 */
#include "tests/decoder/fake_backend.h"

#include <algorithm>

#include "decoder/sound_backend.h"

namespace fakesound {

namespace {

struct State {
  zanth::BackendTrack* tracks[7] = {};
  std::vector<uint8_t> taken[7];
  uint32_t played[7] = {};
  bool autoDrain = false;
  int stops = 0, starts = 0;
};

State& S() {
  static State s;
  return s;
}

// Played restarts at zero for every open of a track index; the second argument is ignored.
bool Open(zanth::BackendTrack* t, uint32_t) {
  S().tracks[t->trackIndex] = t;
  S().played[t->trackIndex] = 0;
  return true;
}

// Without auto-drain, queued bytes stay in the ring until a test calls Take.
void Service() {
  if (!S().autoDrain) return;
  for (int i = 0; i < 7; ++i)
    if (S().tracks[i]) Take(i);
}

void Close(zanth::BackendTrack* t) { S().tracks[t->trackIndex] = nullptr; }
uint32_t Played(zanth::BackendTrack* t) { return S().played[t->trackIndex]; }
void Reset(zanth::BackendTrack* t) { S().played[t->trackIndex] = 0; }
void Stop(zanth::BackendTrack*) { ++S().stops; }
bool Start(zanth::BackendTrack*) {
  ++S().starts;
  return true;
}
void VolumeAndPan(zanth::BackendTrack*, int32_t, int32_t) {}

const zanth::SoundBackend kFake{"fake", Open, Service, Close, Played, Reset, Stop, Start, VolumeAndPan};

}  // namespace

bool Install() { return zanth::InstallSoundBackend(kFake); }

void Clear() {
  for (auto& t : S().taken) t.clear();
  S().autoDrain = false;
  S().stops = S().starts = 0;
}

void SetAutoDrain(bool on) { S().autoDrain = on; }

// Copies at most fill bytes, in runs cut at ringEnd with readPos wrapped to ringStart: 10 bytes
// left before ringEnd and n=25 give runs of 10 then 15.
void Take(int i, uint32_t n) {
  zanth::BackendTrack* t = S().tracks[i];
  if (!t) return;
  n = std::min(n, t->fill.load());
  while (n > 0) {
    const uint32_t run = std::min<uint32_t>(n, static_cast<uint32_t>(t->ringEnd - t->readPos));
    S().taken[i].insert(S().taken[i].end(), t->readPos, t->readPos + run);
    t->readPos += run;
    if (t->readPos == t->ringEnd) t->readPos = t->ringStart;
    t->fill.fetch_sub(run);
    S().played[i] += run;
    n -= run;
  }
}

const std::vector<uint8_t>& Taken(int i) { return S().taken[i]; }
// Overrides the played count without draining, so tests can set how far playback has got.
void SetPlayed(int i, uint32_t played) { S().played[i] = played; }
uint32_t Queued(int i) { return S().tracks[i] ? S().tracks[i]->fill.load() : 0; }
void RequestPriming(int i) {
  if (S().tracks[i]) S().tracks[i]->needsPriming = true;
}
int stops() { return S().stops; }
int starts() { return S().starts; }

}  // namespace fakesound
