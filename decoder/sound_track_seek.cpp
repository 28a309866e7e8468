// The sound tracks' side of exact seeking: chunk lengths, decoding a chunk
// apart from the ring, and refilling a ring with the sound that in-order
// playback would hold queued at a frame.

#include <cstring>

#include "decoder/sound_dpcm.h"
#include "decoder/sound_track.h"

namespace zanth {

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

// Same rule as DecodeFrame. A raw chunk gives its size less the 4-byte header; a compressed chunk
// gives bytes 4..7, or 0 when it is shorter than 8 bytes.
uint32_t SoundTracks::ChunkLength(int i, const FrameChunks& chunks) const {
  const SoundTrack* t = tracks_[i];
  const uint8_t* chunk = chunks.sound[i];
  const uint32_t size = chunks.soundSize[i];
  if (!t || !chunk) return 0;
  if (t->compressed) return size < 8 ? 0 : ReadU32(chunk + 4);
  return size - 4;
}

bool SoundTracks::DecodeChunkTo(int i, const FrameChunks& chunks, uint8_t* dst, uint32_t length) {
  SoundTrack* t = tracks_[i];
  // A closed track or zero length succeeds without touching the chunk.
  if (!t || length == 0) return true;
  const uint8_t* chunk = chunks.sound[i];
  const uint32_t size = chunks.soundSize[i];
  if (!t->compressed) {
    std::memcpy(dst, chunk + 4, length);
    return true;
  }
  if (t->transform)
    return TransformDecodeChunk(t->transform, chunk + 8, size - 8, length, dst, dst + length, dst);
  return DpcmDecode(chunk + 8, size - 8, length, dst, dst + length, dst, t->backend.format.bitsPerSample);
}

void SoundTracks::ResetDecoder(int i) {
  if (tracks_[i] && tracks_[i]->transform) TransformDecoderReset(tracks_[i]->transform);
}

void SoundTracks::Refill(int i, const uint8_t* bytes, uint32_t n, uint64_t frameEnd) {
  SoundTrack* t = tracks_[i];
  if (!t) return;
  InstalledSoundBackend().reset(&t->backend);
  t->backend.readPos = t->write;
  // Keeps only the last ring-size bytes: 60000 bytes into a 49152-byte ring skip the first 10848.
  if (n > t->ringSize) {
    bytes += n - t->ringSize;
    n = t->ringSize;
  }
  if (n > 0) WriteBytes(*t, bytes, n);
  t->write = t->backend.ringStart + (t->write - t->backend.ringStart + n) % t->ringSize;
  // totalWritten, fill and frameEnd restart from this refill alone.
  t->totalWritten = n;
  t->frameEnd = frameEnd << 10;
  t->starved = false;
  t->backend.needsPriming = false;
  t->backend.fill = n;
  if (i == master_) masterShort_ = false;
}

// Unlike Resume, moves no read position and writes no silence.
bool SoundTracks::StartRefilled() {
  const SoundBackend& backend = InstalledSoundBackend();
  for (SoundTrack* t : tracks_) {
    if (!t) continue;
    if (!backend.start(&t->backend)) return false;
    t->backend.needsPriming = false;
  }
  return true;
}

}  // namespace zanth
