/*
 * Implements a sound back-end that plays nothing and copies every byte queued on each open track
 * into a buffer chosen by the track's index. One static State holds the open tracks, the captured
 * bytes and per-track byte counts, and the kCapture callbacks, Captured and ClearCaptured all
 * share it. Captured bytes outlive Close and a reopen of the same index; only ClearCaptured
 * empties them.
 */
#include "tools/zthdump/capture_backend.h"

#include <algorithm>

namespace zthdump {

namespace {

struct State {
  std::vector<zanth::BackendTrack*> tracks;
  CapturedTrack captured[7];
  uint64_t played[7] = {};
};

State& S() {
  static State s;
  return s;
}

bool Open(zanth::BackendTrack* t, uint32_t) {
  S().tracks.push_back(t);
  S().captured[t->trackIndex].format = t->format;
  S().played[t->trackIndex] = 0;
  return true;
}

void Service() {
  for (zanth::BackendTrack* t : S().tracks) {
    uint32_t n = t->fill.load();
    std::vector<uint8_t>& out = S().captured[t->trackIndex].pcm;
    while (n > 0) {
      // Copies only up to the ring's end, then wraps to ringStart: readPos 100 bytes before
      // ringEnd with fill 300 gives runs of 100 and 200.
      const uint32_t run = std::min<uint32_t>(n, static_cast<uint32_t>(t->ringEnd - t->readPos));
      out.insert(out.end(), t->readPos, t->readPos + run);
      t->readPos += run;
      if (t->readPos == t->ringEnd) t->readPos = t->ringStart;
      t->fill.fetch_sub(run);
      S().played[t->trackIndex] += run;
      n -= run;
    }
  }
}

void Close(zanth::BackendTrack* t) {
  // Drains what is still queued before the track leaves the list.
  Service();
  auto& v = S().tracks;
  v.erase(std::remove(v.begin(), v.end(), t), v.end());
}

uint64_t Played(zanth::BackendTrack* t) { return S().played[t->trackIndex]; }
void Reset(zanth::BackendTrack* t) { S().played[t->trackIndex] = 0; }
void Stop(zanth::BackendTrack*) {}
bool Start(zanth::BackendTrack*) { return true; }
void VolumeAndPan(zanth::BackendTrack*, int32_t, int32_t) {}

const zanth::SoundBackend kCapture{"capture", Open, Service, Close, Played, Reset, Stop, Start, VolumeAndPan};

}  // namespace

const zanth::SoundBackend& CaptureBackend() { return kCapture; }
const CapturedTrack& Captured(int i) { return S().captured[i]; }
void ClearCaptured() {
  for (CapturedTrack& c : S().captured) c = CapturedTrack{};
}

}  // namespace zthdump
