/*
 * Manages up to seven sound tracks of one file. Each track is a ring of PCM bytes that the
 * installed back-end drains while DecodeFrame fills it from each frame's sound chunks, copying raw
 * chunks or decoding DPCM or transform-coded ones. Open sizes the ring and preload and opens the
 * back-end; CloseAll closes each back-end before Close frees its memory. The master's frameEnd is
 * a byte position ×1024 that advances by frameStep per frame and is cut back to what was written.
 * Pause, Resume and Reset move readPos, fill and totalWritten together.
 */
#include "decoder/sound_track.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "decoder/allocator.h"
#include "decoder/sound_dpcm.h"
#include "platform/debug_output.h"

namespace zanth {

namespace {

// Raised only after a complete Open and lowered only in CloseAll.
std::atomic<int> gOpenTracks{0};

// The low 24 descriptor bits hold the sample rate; these bits select layout and coding.
constexpr uint32_t kStereo = 1u << 28;
constexpr uint32_t k16Bit = 1u << 29;
constexpr uint32_t kCompressed = 1u << 31;
constexpr uint32_t kTransform = 1u << 27;
constexpr uint32_t kTransformVariant = 1u << 26;

// Rounds up to a multiple of 4, e.g. 45862 becomes 45864.
uint32_t RoundUp4(uint64_t v) { return static_cast<uint32_t>((v + 3) & ~uint64_t{3}); }

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

int OpenTrackCount() { return gOpenTracks; }

bool SoundTracks::Open(int i, uint32_t d, const TrackTiming& timing, uint32_t openFlags) {
  if (!TrackPresent(d) || tracks_[i]) return false;
  const uint32_t byteRate = TrackByteRate(d);
  const uint64_t bytesPerFrame = uint64_t{byteRate} * timing.period / 100000;
  // The ring holds two frames plus one second, rounded up to 4096 bytes. For 22050 Hz 16-bit mono,
  // byteRate is 44100; with period 4000, bytesPerFrame is 1764, and 3528 + 44100 = 47628 rounds up
  // to 49152.
  uint64_t ringSize = (bytesPerFrame * 2 + byteRate + 4095) & ~uint64_t{4095};
  if (ringSize < 8192) ringSize = 8192;
  if (ringSize > kMaxTrackRing) return false;

  void* memory = ZanthAlloc(sizeof(SoundTrack));
  if (!memory) return false;
  SoundTrack* t = new (memory) SoundTrack;
  // Stored before anything else can fail, so Close(i) frees whatever was allocated so far.
  tracks_[i] = t;
  t->descriptor = d;
  t->compressed = (d & kCompressed) != 0;
  t->byteRate = byteRate;
  t->ringSize = static_cast<uint32_t>(ringSize);
  if (t->compressed && (d & (kTransform | kTransformVariant))) {
    t->transform = TransformDecoderCreate(d & 0x00FFFFFFu, (d & kStereo) ? 2 : 1,
                                          (d & kTransformVariant) ? TransformVariant::kCosine : TransformVariant::kFourier);
    if (!t->transform) {
      Close(i);
      return false;
    }
  }
  t->backend.ringStart = static_cast<uint8_t*>(ZanthAlloc(t->ringSize));
  if (!t->backend.ringStart) {
    Close(i);
    return false;
  }
  t->backend.ringEnd = t->backend.ringStart + t->ringSize;
  // Whatever is replayed before it is first written is silence.
  std::memset(t->backend.ringStart, (d & k16Bit) ? 0 : 0x80, t->ringSize);
  t->backend.readPos = t->write = t->backend.ringStart;
  // Keeps the fraction of bytes per frame; the example above gives 1764 × 1024.
  t->frameStep = uint64_t{byteRate} * 1024 * timing.period / 100000;
  // The whole file's sound, capped at one frame plus one second and at the ring size.
  uint64_t preload = RoundUp4(uint64_t{byteRate} * timing.period * timing.frameCount / 100000);
  if (RoundUp4(bytesPerFrame + byteRate) < preload) preload = RoundUp4(bytesPerFrame + byteRate);
  if (RoundUp4(ringSize) < preload) preload = RoundUp4(ringSize);
  t->preload = static_cast<uint32_t>(preload);

  uint64_t rate = d & 0x00FFFFFFu;
  // With a period override, file period 4000 shown at 2000 turns 22050 Hz into 44100 Hz.
  if (timing.period != 0 && timing.periodBeforeOverride != 0)
    rate = rate * timing.periodBeforeOverride / timing.period;
  if (rate == 0 || rate > 0xFFFFFFu * 64) {
    Close(i);
    return false;
  }
  t->backend.format.sampleRate = static_cast<uint32_t>(rate);
  t->backend.format.channels = (d & kStereo) ? 2 : 1;
  t->backend.format.bitsPerSample = (d & k16Bit) ? 16 : 8;
  t->backend.trackIndex = i;
  // The back-end opens last, so none of the failure paths above has to close it.
  if (!InstalledSoundBackend().open(&t->backend, openFlags)) {
    Close(i);
    return false;
  }
  ++gOpenTracks;
  if (master_ < 0) master_ = i;
  return true;
}

// Frees memory only. CloseAll closes the back-end first, and Open calls this only before the
// back-end is open.
void SoundTracks::Close(int i) {
  SoundTrack* t = tracks_[i];
  if (!t) return;
  tracks_[i] = nullptr;
  if (t->transform) TransformDecoderFree(t->transform);
  ZanthFree(t->backend.ringStart);
  t->~SoundTrack();
  ZanthFree(t);
}

void SoundTracks::CloseAll() {
  for (int i = 0; i < 7; ++i) {
    if (!tracks_[i]) continue;
    InstalledSoundBackend().close(&tracks_[i]->backend);
    --gOpenTracks;
    Close(i);
  }
  master_ = -1;
}

uint64_t SoundTracks::memoryBytes() const {
  uint64_t total = 0;
  for (const SoundTrack* t : tracks_)
    if (t) total += sizeof(SoundTrack) + t->ringSize;
  return total;
}

uint64_t SoundTracks::MasterPlayed() const {
  SoundTrack* t = tracks_[master_];
  return InstalledSoundBackend().playedPosition(&t->backend);
}

// Does not advance write, and n must not exceed the ring. With ring 8192, write offset 8000 and n
// 500, 192 bytes go to the end and 308 to the start.
void SoundTracks::WriteBytes(SoundTrack& t, const uint8_t* source, uint32_t n) {
  const size_t first = n < static_cast<size_t>(t.backend.ringEnd - t.write) ? n : static_cast<size_t>(t.backend.ringEnd - t.write);
  std::memcpy(t.write, source, first);
  std::memcpy(t.backend.ringStart, source + first, n - first);
}

void SoundTracks::WriteSilence(SoundTrack& t, uint32_t n) {
  // 0 for signed 16-bit samples, 0x80 for unsigned 8-bit ones.
  const int value = t.backend.format.bitsPerSample == 16 ? 0 : 0x80;
  const size_t first = n < static_cast<size_t>(t.backend.ringEnd - t.write) ? n : static_cast<size_t>(t.backend.ringEnd - t.write);
  std::memset(t.write, value, first);
  std::memset(t.backend.ringStart, value, n - first);
}

// Writes `length` bytes of the chunk's sound at the write position (not yet advanced).
bool SoundTracks::DecodeChunk(SoundTrack& t, const uint8_t* chunk, uint32_t chunkSize, uint32_t length) {
  if (length == 0) return true;
  if (!t.compressed) {
    WriteBytes(t, chunk + 4, length);
    return true;
  }
  // A compressed chunk holds its decoded length in bytes 4..7 and its payload from byte 8.
  const uint8_t* payload = chunk + 8;
  const size_t payloadBytes = chunkSize - 8;
  // A corrupt chunk comes back as silence; the ring still advances.
  if (t.transform)
    return TransformDecodeChunk(t.transform, payload, payloadBytes, length, t.backend.ringStart, t.backend.ringEnd,
                                t.write);
  return DpcmDecode(payload, payloadBytes, length, t.backend.ringStart, t.backend.ringEnd, t.write,
                    t.backend.format.bitsPerSample);
}

void SoundTracks::DecodeFrame(const FrameChunks& chunks, bool timed, bool* waiting) {
  if (master_ < 0) return;
  if (timed) *waiting = true;
  // Only the master's frame clock moves here.
  tracks_[master_]->frameEnd += tracks_[master_]->frameStep;
  const SoundBackend& backend = InstalledSoundBackend();
  for (int i = 0; i < 7; ++i) {
    SoundTrack* t = tracks_[i];
    if (!t) continue;
    const uint8_t* chunk = chunks.sound[i];
    const uint32_t chunkSize = chunks.soundSize[i];
    // A compressed chunk too short to hold its decoded length counts as absent.
    if (!chunk || (t->compressed && chunkSize < 8)) {
      t->starved = true;
      continue;
    }
    t->starved = false;
    uint32_t length = t->compressed ? ReadU32(chunk + 4) : chunkSize - 4;
    backend.service();
    const uint32_t free = t->ringSize - t->backend.fill.load();
    // Sound that does not fit is dropped from the chunk's end.
    if (length > free) {
      length = free;
      ++t->overflows;
    }
    uint32_t silence = 0;
    // A short chunk after the back-end ran dry is preceded by silence up to preload, within the
    // free space. Preload 45864, length 1764 and free 40000 give 38236 bytes of silence.
    // totalWritten > 0 keeps the very first chunk unpadded.
    if (t->backend.needsPriming.load() && t->totalWritten > 0 && length < t->preload) {
      silence = t->preload - length;
      if (silence > free - length) silence = free - length;
      ++t->underruns;
      WriteSilence(*t, silence);
      t->write = t->backend.ringStart + (t->write - t->backend.ringStart + silence) % t->ringSize;
      // The frame clock moves on by the silence put in front of this frame's sound.
      t->frameEnd += uint64_t{silence} << 10;
    }
    // Cleared whether or not silence went in, so priming happens once per dry spell.
    t->backend.needsPriming = false;
    if (!DecodeChunk(*t, chunk, chunkSize, length)) {
      // Reported once per track, as a damaged file tends to damage every chunk.
      if (t->corruptChunks++ == 0)
        platform::DebugOutput("Corrupt Zanther sound chunk on track " + std::to_string(i) + " - played as silence\r\n");
    }
    // Moves by the full length even when decoding failed, as the decoders write silence for what
    // they could not decode.
    t->write = t->backend.ringStart + (t->write - t->backend.ringStart + length) % t->ringSize;
    t->totalWritten += uint64_t{silence} + length;
    // fill grows only after the bytes are in the ring.
    t->backend.fill.fetch_add(silence + length);
  }
  // The clock must not run ahead of the sound actually supplied.
  SoundTrack* m = tracks_[master_];
  // A frameEnd of 17640 bytes with 15000 written cuts the clock back to 15000 and sets
  // masterShort_.
  masterShort_ = m->totalWritten < (m->frameEnd >> 10);
  if (masterShort_) m->frameEnd = m->totalWritten << 10;
}

void SoundTracks::Reset() {
  const SoundBackend& backend = InstalledSoundBackend();
  for (SoundTrack* t : tracks_) {
    if (!t) continue;
    backend.reset(&t->backend);
    // Queued bytes are skipped, not played.
    t->backend.readPos = t->write;
    t->backend.fill = 0;
    t->totalWritten = 0;
    t->frameEnd = 0;
    if (t->transform) TransformDecoderReset(t->transform);
  }
}

void SoundTracks::Pause() {
  const SoundBackend& backend = InstalledSoundBackend();
  for (SoundTrack* t : tracks_) {
    if (!t) continue;
    backend.stop(&t->backend);
    // Takes the unplayed bytes atomically and removes them from totalWritten, never going below 0.
    const uint32_t dropped = t->backend.fill.exchange(0);
    t->backend.readPos = t->write;
    t->totalWritten -= dropped < t->totalWritten ? dropped : t->totalWritten;
  }
}

bool SoundTracks::Resume(int32_t mode, bool frameChanged, bool atFrameZero) {
  const SoundBackend& backend = InstalledSoundBackend();
  for (SoundTrack* t : tracks_) {
    if (!t) continue;
    const uint64_t played = backend.playedPosition(&t->backend);
    if (atFrameZero) {
      t->frameEnd = 0;
    } else {
      // The last preload bytes before the write position play again, or
      // silence in their place when the picture has moved on.
      const uint32_t preload = t->preload;
      const uint32_t writeOffset = static_cast<uint32_t>(t->write - t->backend.ringStart);
      // Example: ring 49152, write offset 1000 and preload 45864 give 4288.
      const uint32_t readOffset = (writeOffset + t->ringSize - preload % t->ringSize) % t->ringSize;
      t->backend.readPos = t->backend.ringStart + readOffset;
      // Moves write temporarily so that WriteSilence overwrites the replay span, then restores it
      // so new sound still follows the old position.
      if (frameChanged || mode < 0) {
        uint8_t* saved = t->write;
        t->write = t->backend.readPos;
        WriteSilence(*t, preload);
        t->write = saved;
      }
      t->backend.fill = preload;
      // The replayed bytes are written again as far as the device can tell.
      t->totalWritten = played + preload;
      t->frameEnd = played << 10;
    }
    if (!backend.start(&t->backend)) return false;
    t->backend.needsPriming = false;
  }
  return true;
}

}  // namespace zanth
