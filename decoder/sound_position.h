#pragma once
// Where the sound stands at a frame, for exact seeking.
//
// A file carries its sound ahead of the picture (frame 0 brings about a
// second more than its own share), so while frame k is shown, in-order
// playback holds queued the bytes from k x (bytes per frame) up to the end of
// the chunks of frames 0..k-1. Positioning at frame k rebuilds exactly that
// queue from the chunks before k, which the positioner finds through a table
// of each open track's running total of chunk bytes per frame.

#include <cstdint>
#include <functional>
#include <vector>

#include "decoder/frame_record.h"
#include "decoder/sound_track.h"

namespace zanth {

class SoundPositioner {
 public:
  // Frame j's chunks; false when its record cannot be read or located.
  using ChunksOf = std::function<bool(uint32_t frame, FrameChunks* out)>;

  // Refills every open track with the sound queued when frame `frame`
  // starts; with `throughFrame`, frame `frame`'s own chunk too (its decode
  // then counts as done: a seek while the sound is paused). False when a
  // record could not be read.
  bool Position(SoundTracks& tracks, uint32_t frame, bool throughFrame, const ChunksOf& chunksOf);

  // The table no longer fits the frames (a damaged film was cut).
  void Forget() {
    for (auto& totals : totals_) totals.clear();
  }

 private:
  bool Extend(const SoundTracks& tracks, uint32_t frames, const ChunksOf& chunksOf);
  bool PositionTrack(SoundTracks& tracks, int i, uint32_t end, uint64_t start, uint64_t clock,
                     const ChunksOf& chunksOf);

  // totals_[i][j]: bytes of track i's chunks of frames 0..j-1.
  std::vector<uint64_t> totals_[7];
};

}  // namespace zanth
