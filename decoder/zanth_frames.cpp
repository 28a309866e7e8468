// Moving between frames and decoding them: advance, seek, frame preparation,
// the output description and the frame decode with late-frame dropping.

#include <atomic>
#include <cstring>

#include "decoder/clock.h"
#include "decoder/frame_statistics.h"
#include "decoder/palette_chunk.h"
#include "decoder/zanth_internal.h"
#include "platform/debug_output.h"

namespace {

// 0: scalar only; 1: SIMD when the processor has it.
std::atomic<uint32_t> gSimdSetting{1};

}  // namespace

namespace zanth {

void BuildColourTable(Zanth* z) {
  zanth::OutputState& out = z->internal->output;
  const bool is565 = (out.flags & 0xC0000000u) == 0xC0000000u;
  for (int i = 0; i < 256; ++i) {
    const uint32_t r = z->palette[i][0], g = z->palette[i][1], b = z->palette[i][2];
    out.colours[i] = static_cast<uint16_t>(is565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                                 : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  }
}

const VideoDecoderTable& ChosenDecoders() {
  if (gSimdSetting == 1) {
    if (const VideoDecoderTable* simd = Sse2VideoDecoders()) return *simd;
  }
  return ScalarVideoDecoders();
}

void EnterErrorState(Zanth* z, uint32_t error, const char* message) {
  if (!z->readError) platform::DebugOutput(message);
  z->readError = error;
}

namespace {

// Why a record could not be prepared: the debug message of the read-error
// state and the words of a salvage report.
struct Damage {
  const char* debug;
  const char* reason;
};

constexpr Damage kChunksDamage{"Corrupt Zanther frame record\r\n", "its chunks do not fit the record"};
constexpr Damage kPaletteDamage{"Corrupt Zanther palette chunk\r\n", "its palette chunk does not decode"};
constexpr Damage kVideoDamage{"Zanther video data ended early\r\n", "its video data ends early"};

// Prepares the current frame once; returns the damage found, if any. A short
// read enters the read-error state at once.
const Damage* PrepareOnce(Zanth* z) {
  ZanthPrivate* p = z->internal;
  p->frameDue = false;
  const uint32_t frameCount = z->header.frameCount;
  if (z->currentFrame >= frameCount) {
    // The ring frame follows the last frame and leads to frame 1; without
    // one, playback starts again at frame 0.
    if (!p->ringFrame) z->currentFrame = 0;
    else if (z->currentFrame > frameCount) z->currentFrame = 1;
  }
  const uint32_t k = z->currentFrame;
  if (k == 0) {
    std::memset(z->palette, 0, sizeof z->palette);
    if (p->tracks.master() >= 0 && p->tracks.track(p->tracks.master())->totalWritten > 0) p->tracks.Reset();
  }
  p->recordSize = p->recordSizes[k] & ~3u;
  p->record = p->frames.Record(p->recordOffsets[k], p->recordSize);
  if (!p->record) {
    EnterErrorState(z, kZanthShortRead, "Zanther file read came back short\r\n");
    return nullptr;
  }
  if (!LocateChunks(p->record, p->recordSize, p->recordTypes[k], &p->chunks)) return &kChunksDamage;
  z->paletteChanged = 0;
  if (p->chunks.palette) {
    uint8_t before[256][3];
    std::memcpy(before, z->palette, sizeof before);
    if (ApplyPaletteChunk(p->chunks.palette, p->chunks.paletteSize, z->palette) != PaletteStatus::kOk) {
      std::memcpy(z->palette, before, sizeof before);
      return &kPaletteDamage;
    }
    if (static_cast<int64_t>(k) != p->paletteFrame) {
      z->paletteChanged = 1;
      p->paletteApplied = true;
    }
  }
  return nullptr;
}

}  // namespace

void PrepareCurrentFrame(Zanth* z) {
  // A salvaged film leaves a damaged frame out and prepares the frame that
  // takes its place; each round removes a frame, so this ends.
  while (const Damage* damage = PrepareOnce(z)) {
    if (!z->internal->salvage || z->readError) {
      EnterErrorState(z, kZanthCorruptData, damage->debug);
      return;
    }
    CutDamagedFrame(z, z->currentFrame, damage->reason);
    if (z->readError) return;
  }
}

}  // namespace zanth

using namespace zanth;

void ZanthSetOutput(Zanth* z, uint32_t left, uint32_t top, uint32_t pitch, uint32_t bufferHeight, void* buffer,
                    uint32_t outputFlags) {
  if (!z) return;
  ZanthPrivate* p = z->internal;
  OutputState& out = p->output;
  if (!buffer) {
    out.present = false;
    return;
  }
  out.present = true;
  out.flags = outputFlags;
  z->outLeft = left;
  z->outTop = top;
  VideoTarget& t = out.target;
  t.bytesPerPixel = (outputFlags & 0x80000000u) ? 2 : 1;
  t.yMode = p->yMode;
  t.colours = out.colours;
  auto* bytes = static_cast<uint8_t*>(buffer);
  const uint32_t bufferWidth = pitch / static_cast<uint32_t>(t.bytesPerPixel);
  if (outputFlags & kZanthOutputBottomUp) {
    t.pitch = -static_cast<ptrdiff_t>(pitch);
    t.origin = bytes + (bufferHeight > top ? static_cast<ptrdiff_t>(bufferHeight) - 1 - top : 0) * static_cast<ptrdiff_t>(pitch) +
               static_cast<ptrdiff_t>(left) * t.bytesPerPixel;
  } else {
    t.pitch = static_cast<ptrdiff_t>(pitch);
    t.origin = bytes + static_cast<ptrdiff_t>(top) * pitch + static_cast<ptrdiff_t>(left) * t.bytesPerPixel;
  }
  // Only blocks wholly inside the buffer are drawn.
  const uint32_t columns = left < bufferWidth ? (bufferWidth - left) / 4 : 0;
  const uint32_t lines = top < bufferHeight ? bufferHeight - top : 0;
  uint32_t rows = p->yMode == YMode::kNone ? lines / 4 : p->yMode == YMode::kDouble ? lines / 8 : (lines + 1) / 8;
  t.visibleBlocksX = columns < p->format.blocksX ? columns : p->format.blocksX;
  t.visibleBlocksY = rows < p->format.blocksY ? rows : p->format.blocksY;
  if (t.bytesPerPixel == 2) BuildColourTable(z);
}

void ZanthAdvance(Zanth* z) {
  if (!z) return;
  if (z->readError) {
    ++z->currentFrame;
    return;
  }
  ZanthPrivate* p = z->internal;
  ZanthSoundService();
  if (p->decodedOnce) RecordFrameTime(z->stats, z->currentFrame, ZanthMilliseconds() - z->stats.decodeStartTime);
  p->decodedOnce = false;
  ++z->currentFrame;
  // The ring frame, or frame 0 again without one, starts the next lap.
  if (z->currentFrame == z->header.frameCount) ++p->lap;
  PrepareCurrentFrame(z);
  ZanthSoundService();
}

void ZanthSeek(Zanth* z, uint32_t frame) {
  if (!z || z->readError) return;
  const uint32_t target = frame == 0 ? 0 : frame - 1;
  if (target == z->currentFrame) return;
  z->currentFrame = target;
  if (target == 0) z->internal->lap = 1;
  PrepareCurrentFrame(z);
}

namespace {

// The current frame's video did not decode. A salvaged film leaves the frame
// out, puts the true picture of the frame that takes its place back, and
// decodes that one; otherwise the handle stops showing new pictures.
uint8_t VideoDamaged(Zanth* z) {
  if (!z->internal->salvage) {
    EnterErrorState(z, kZanthCorruptData, kVideoDamage.debug);
    return 0;
  }
  CutDamagedFrame(z, z->currentFrame, kVideoDamage.reason);
  const uint32_t next = z->currentFrame < z->header.frameCount ? z->currentFrame : 0;
  if (z->readError || !ZanthSeekExact(z, next)) return 0;
  return ZanthDecodeFrame(z);
}

}  // namespace

uint8_t ZanthDecodeFrame(Zanth* z) {
  if (!z || z->readError) return 0;
  ZanthPrivate* p = z->internal;
  const uint32_t now = ZanthMilliseconds();
  if (z->stats.framesDecoded == 0) z->stats.firstDecodeTime = now;
  z->stats.decodeStartTime = now;
  p->decodedOnce = true;
  if (z->paletteChanged) p->paletteFrame = static_cast<int32_t>(z->currentFrame);
  ++z->stats.framesDecoded;

  const bool timed = p->period != 0;
  bool late = false;
  if (!p->soundPaused) {
    p->tracks.DecodeFrame(p->chunks, timed, &p->waitingForSound);
    const int m = p->tracks.master();
    // Late: the sound has already played half a second past this frame's end.
    if (timed && m >= 0 && !p->tracks.track(m)->starved && p->tracks.MasterPlayed() >= p->tracks.MasterHalfAhead()) {
      late = true;
      p->waitingForSound = false;
    }
  }
  if (late && !(z->openFlags & kZanthOpenNeverSkip)) {
    ++z->stats.framesSkipped;
  } else if (p->output.present) {
    p->dirty.FrameDecoded();
    if (p->output.target.bytesPerPixel == 2 && p->paletteApplied) BuildColourTable(z);
    p->decoders = &ChosenDecoders();
    if (!p->decoders->Get(p->output.target)(p->chunks.video, p->chunks.videoSize, p->trees, p->format,
                                           p->output.target, p->changedMap))
      return VideoDamaged(z);
    if (p->fullRedraw) std::memset(p->changedMap, 1, (size_t{p->format.blocksX} * p->format.blocksY + 15) / 16);
    p->fullRedraw = false;
  }
  ZanthSoundService();
  z->stats.decodeEndTime = ZanthMilliseconds();
  return late ? 1 : 0;
}

uint32_t ZanthMMXMode(uint32_t mode) {
  if (mode == 0 || mode == 1) gSimdSetting = mode;
  return gSimdSetting == 1 && Sse2VideoDecoders() != nullptr ? 1 : 0;
}
