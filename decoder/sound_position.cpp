#include "decoder/sound_position.h"

#include <algorithm>

namespace zanth {

bool SoundPositioner::Extend(const SoundTracks& tracks, uint32_t frames, const ChunksOf& chunksOf) {
  for (int i = 0; i < 7; ++i)
    if (tracks.track(i) && totals_[i].empty()) totals_[i].push_back(0);
  const int m = tracks.master();
  while (totals_[m].size() <= frames) {
    const uint32_t j = static_cast<uint32_t>(totals_[m].size() - 1);
    FrameChunks chunks;
    if (!chunksOf(j, &chunks)) return false;
    // Play cuts a chunk to the ring's free space; no chunk gives more than a ring.
    for (int i = 0; i < 7; ++i)
      if (const SoundTrack* t = tracks.track(i))
        totals_[i].push_back(totals_[i].back() + std::min(tracks.ChunkLength(i, chunks), t->ringSize));
  }
  return true;
}

// Track i gets the bytes from `start` (in the track's sound) to the end of
// the chunks of frames before `end`.
bool SoundPositioner::PositionTrack(SoundTracks& tracks, int i, uint32_t end, uint64_t start, uint64_t clock,
                                    const ChunksOf& chunksOf) {
  const std::vector<uint64_t>& totals = totals_[i];
  // No more than a ring's worth can be queued: a file whose sound runs far
  // ahead of its pictures gives the last of it.
  const uint64_t ring = tracks.track(i)->ringSize;
  if (totals[end] > ring) start = std::max(start, totals[end] - ring);
  if (totals[end] <= start) {
    tracks.Refill(i, nullptr, 0, clock);
    return true;
  }
  // The first chunk that reaches past `start`; a transform decoder is given
  // two chunks before it to settle its overlap.
  const uint32_t first =
      static_cast<uint32_t>(std::upper_bound(totals.begin(), totals.begin() + end + 1, start) - totals.begin() - 1);
  const uint32_t warmUp = first >= 2 ? first - 2 : 0;
  std::vector<uint8_t> pcm(static_cast<size_t>(totals[end] - totals[warmUp]));
  tracks.ResetDecoder(i);
  for (uint32_t j = warmUp; j < end; ++j) {
    FrameChunks chunks;
    if (!chunksOf(j, &chunks)) return false;
    const uint32_t length = static_cast<uint32_t>(totals[j + 1] - totals[j]);
    // A corrupt chunk is silence, as in play.
    (void)tracks.DecodeChunkTo(i, chunks, pcm.data() + (totals[j] - totals[warmUp]), length);
  }
  const size_t skip = static_cast<size_t>(start - totals[warmUp]);
  tracks.Refill(i, pcm.data() + skip, static_cast<uint32_t>(pcm.size() - skip), clock);
  return true;
}

bool SoundPositioner::Position(SoundTracks& tracks, uint32_t frame, bool throughFrame, const ChunksOf& chunksOf) {
  const int m = tracks.master();
  if (m < 0) return true;
  const uint32_t end = frame + (throughFrame ? 1 : 0);
  if (!Extend(tracks, end, chunksOf)) return false;
  for (int i = 0; i < 7; ++i) {
    const SoundTrack* t = tracks.track(i);
    if (!t) continue;
    const uint32_t align = t->backend.format.BlockAlign() ? t->backend.format.BlockAlign() : 1;
    const uint64_t start = ((uint64_t{frame} * t->frameStep) >> 10) / align * align;
    const uint64_t clock = throughFrame ? (t->frameStep >> 10) : 0;
    if (!PositionTrack(tracks, i, end, start, clock, chunksOf)) return false;
  }
  return true;
}

}  // namespace zanth
