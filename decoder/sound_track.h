#pragma once
// The sound tracks of one open file: per track a ring of PCM bytes that the
// installed back-end plays from, filled frame by frame from the frames' sound
// chunks (raw PCM copied, Huffman-DPCM or transform-coded chunks decoded).
//
// The first track that opens is the master: its frame end position (the
// bytes of sound that belong to the frames decoded so far) ties the frame
// clock to the sound actually played.

#include <cstdint>

#include "decoder/frame_record.h"
#include "decoder/sound_backend.h"
#include "decoder/transform_audio.h"

namespace zanth {

struct SoundTrack {
  BackendTrack backend;            // what the back-end sees; the ring and its fill
  uint32_t descriptor = 0;
  bool compressed = false;
  TransformDecoder* transform = nullptr;
  uint32_t byteRate = 0;
  uint32_t ringSize = 0;
  uint8_t* write = nullptr;
  uint64_t totalWritten = 0;       // since open or reset
  uint64_t frameStep = 0;          // bytes per frame x 1024
  uint64_t frameEnd = 0;           // x 1024
  uint32_t preload = 0;
  bool starved = false;            // no chunk in the frame just decoded
  uint32_t overflows = 0;          // chunks cut to the ring's free space
  uint32_t underruns = 0;          // silence inserted after the back-end ran dry
  uint32_t corruptChunks = 0;      // chunks that did not decode (played as silence)
};

struct TrackTiming {
  uint32_t period = 0;                // frame duration in 10-us units (0 = no timing)
  uint32_t periodBeforeOverride = 0;  // the file's own, for the playback rate
  uint32_t frameCount = 0;
};

// Largest ring a track may ask for; a track needing more does not open.
constexpr uint32_t kMaxTrackRing = 4u << 20;

// Track descriptor helpers.
inline bool TrackPresent(uint32_t d) { return (d & 0x00FFFFFFu) != 0 && (d & ((1u << 30) | (1u << 26))) != 0; }
inline uint32_t TrackByteRate(uint32_t d) {
  return (d & 0x00FFFFFFu) * ((d & (1u << 29)) ? 2 : 1) * ((d & (1u << 28)) ? 2 : 1);
}

class SoundTracks {
 public:
  SoundTracks() = default;
  SoundTracks(const SoundTracks&) = delete;
  SoundTracks& operator=(const SoundTracks&) = delete;
  ~SoundTracks() { CloseAll(); }

  // Opens track i with its descriptor through the installed back-end. False
  // (track stays closed) when it is absent, unusable or cannot open.
  bool Open(int i, uint32_t descriptor, const TrackTiming& timing, uint32_t openFlags);
  void CloseAll();

  int master() const { return master_; }
  SoundTrack* track(int i) const { return tracks_[i]; }
  // Bytes of memory held by the open tracks.
  uint64_t memoryBytes() const;

  // Moves one frame's sound into the rings. Sets *waiting when `timed`.
  void DecodeFrame(const FrameChunks& chunks, bool timed, bool* waiting);

  // Seek to frame 0: drops queued sound and clears every frame clock.
  void Reset();

  // Exact seeking. The sound bytes a frame's chunk gives track i (0 when it
  // has none or it is unusable).
  uint32_t ChunkLength(int i, const FrameChunks& chunks) const;
  // Decodes track i's chunk of `chunks` into `length` bytes at `dst`
  // (carrying a transform decoder's state on). False when it is corrupt.
  bool DecodeChunkTo(int i, const FrameChunks& chunks, uint8_t* dst, uint32_t length);
  // Drops what track i holds and queues `n` bytes, as if they had just been
  // written from a frame boundary; the master's frame clock starts at
  // `frameEnd` bytes. A transform decoder is reset first when `resetDecoder`.
  void Refill(int i, const uint8_t* bytes, uint32_t n, uint64_t frameEnd);
  void ResetDecoder(int i);
  // Restarts the back-ends of tracks refilled while paused, without the
  // silence a resume after a seek puts first.
  [[nodiscard]] bool StartRefilled();
  void Pause();
  // False when a back-end fails to restart.
  [[nodiscard]] bool Resume(int32_t mode, bool frameChanged, bool atFrameZero);

  // Master track figures in bytes.
  uint64_t MasterPlayed() const;
  uint64_t MasterFrameEnd() const { return tracks_[master_]->frameEnd >> 10; }
  // The frame just decoded reaches past the master track's sound: its frame
  // end was cut back to the sound written (the sound ended before the picture).
  bool MasterSoundShort() const { return masterShort_; }
  uint64_t MasterHalfAhead() const {
    const SoundTrack* t = tracks_[master_];
    return (t->frameEnd >> 10) + t->byteRate / 2;
  }

 private:
  void Close(int i);
  void WriteBytes(SoundTrack& t, const uint8_t* source, uint32_t n);
  void WriteSilence(SoundTrack& t, uint32_t n);
  // False when a compressed chunk is corrupt; its length is then silence.
  bool DecodeChunk(SoundTrack& t, const uint8_t* chunk, uint32_t chunkSize, uint32_t length);

  SoundTrack* tracks_[7] = {};
  int master_ = -1;
  bool masterShort_ = false;
};

// Open tracks over every file: ZanthSoundService does nothing while 0.
int OpenTrackCount();

}  // namespace zanth
