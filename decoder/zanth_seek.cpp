// Exact seeking, the index pass, restart points and the salvage of damaged
// films.

#include "decoder/zanth_seek.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decoder/zanth_internal.h"

using namespace zanth;

namespace {

// Creates the seek index the first time anything needs it, sized by the handle's checkpoint
// budget. This is why the const query ZanthSeekCost casts its handle: asking a cost can build the
// index.
SeekIndex& Index(Zanth* z) {
  ZanthPrivate* p = z->internal;
  if (!p->index) p->index = std::make_unique<SeekIndex>(z, p->checkpointBudget);
  return *p->index;
}

// Where frame `frame` stands after frames [from, to) were left out (`to` 0:
// everything from `from` on).
uint32_t AfterCut(uint32_t frame, uint32_t from, uint32_t to) {
  // Worked cases: cutting [3, 5) moves frame 7 to 5, leaves frame 2 alone and maps frames 3 and 4
  // onto 3, the frame that now stands there. With `to` 0 the film ends at `from`, so any later
  // frame maps to `from`.
  if (frame < from) return frame;
  if (to == 0) return from;
  return frame >= to ? frame - (to - from) : from;
}

// The first restart point after `k` among the playable frames, or 0.
uint32_t NextRestartPoint(const Zanth* z, uint32_t k) {
  const ZanthPrivate* p = z->internal;
  // The search stops before frameCount, so the ring frame never counts. Since it starts at k + 1,
  // which is at least 1, a result of 0 can only mean none.
  for (uint32_t r = k + 1; r < z->header.frameCount; ++r)
    if (p->recordSizes[r] & kZanthRestartPointFlag) return r;
  return 0;
}

void RemoveRecords(ZanthPrivate* p, uint32_t from, uint32_t to) {
  // Precondition: from <= to <= recordCount. The offsets table holds recordCount + 1 entries,
  // hence tail + 1. Offsets are moved unchanged, so each kept record still points at its own
  // bytes.
  const uint32_t tail = p->recordCount - to;
  std::memmove(p->recordSizes + from, p->recordSizes + to, size_t{tail} * sizeof *p->recordSizes);
  std::memmove(p->recordTypes + from, p->recordTypes + to, tail);
  std::memmove(p->recordOffsets + from, p->recordOffsets + to, (size_t{tail} + 1) * sizeof *p->recordOffsets);
  p->recordCount -= to - from;
}

void NoteDamage(Zanth* z, uint32_t k, const char* why) {
  ZanthDamageReport& report = z->internal->damage;
  // Only the first damage is reported. A truncation already noted at open also keeps its own
  // reason.
  if (report.damaged) return;
  report.damaged = 1;
  report.firstDamagedFrame = k;
  std::snprintf(report.reason, sizeof report.reason, "frame %u of %u is damaged (%s)", k + 1, report.framesInFile,
                why);
}

bool ChunksOf(Zanth* z, uint32_t frame, FrameChunks* out, StepScratch& scratch) {
  ZanthPrivate* p = z->internal;
  // The low two bits of a stored size are flags, including the restart-point flag, so they are
  // masked off before reading. An unreadable record or chunks that do not fit give false.
  const uint32_t size = p->recordSizes[frame] & ~3u;
  const uint8_t* record = p->frames.PeekRecord(p->recordOffsets[frame], size, scratch.record);
  return record && LocateChunks(record, size, p->recordTypes[frame], out);
}

// The handle's timing starts over at the sought frame.
void RestartTiming(ZanthPrivate* p) {
  // Without this, the next frame would be timed from the schedule that ran before the seek.
  p->frameDue = false;
  p->nextFrameTimeSet = false;
  p->decodedOnce = false;
  p->waitingForSound = false;
  p->soundDueSet = false;
}

void PositionSound(Zanth* z, uint32_t frame) {
  ZanthPrivate* p = z->internal;
  // Without a master track there is no sound to place.
  if (p->tracks.master() < 0) return;
  StepScratch scratch;
  const bool paused = p->soundPaused;
  auto chunksOf = [z, &scratch](uint32_t j, FrameChunks* out) { return ChunksOf(z, j, out, scratch); };
  if (!p->soundPosition.Position(p->tracks, frame, paused, chunksOf)) {
    EnterErrorState(z, kZanthShortRead, "Zanther file read came back short\r\n");
    return;
  }
  // Set only when the seek happened while paused, since only then was the sound queued anew.
  p->soundRefilled = paused;
}

// The picture and palette before `frame`, in p->seekState. A damaged frame
// on the way is cut out of a salvaged film and the search repeated; *frame
// follows the cut.
bool FindStateBefore(Zanth* z, uint32_t* frame, uint32_t* lap) {
  ZanthPrivate* p = z->internal;
  for (;;) {
    if (z->header.frameCount == 0 || z->readError) return false;
    *frame = std::min(*frame, z->header.frameCount - 1);
    *lap = *frame == 0 ? 1 : std::max<uint32_t>(1, p->lap);
    uint32_t failed = 0;
    const StepResult r = Index(z).StateBefore(z, *lap, *frame, p->seekState, &failed);
    if (r == StepResult::kOk) return true;
    if (r == StepResult::kShortRead) {
      EnterErrorState(z, kZanthShortRead, "Zanther file read came back short\r\n");
      return false;
    }
    if (!p->salvage) {
      EnterErrorState(z, kZanthCorruptData, "Corrupt Zanther frame record\r\n");
      return false;
    }
    // The restart point is looked up before the cut changes the tables, so AfterCut maps *frame
    // with the same bounds CutDamagedFrame used. Each round removes a frame or ends the film, so
    // the loop ends.
    const uint32_t restart = NextRestartPoint(z, failed);
    CutDamagedFrame(z, failed, "its data does not decode");
    *frame = AfterCut(*frame, failed, restart);
  }
}

}  // namespace

namespace zanth {

void CutDamagedFrame(Zanth* z, uint32_t k, const char* why) {
  ZanthPrivate* p = z->internal;
  NoteDamage(z, k, why);
  const uint32_t restart = NextRestartPoint(z, k);
  // The ring frame was made for the film's true last picture.
  p->ringFrame = false;
  // Dropping back to frameCount removes the ring record. Example: 10 frames plus a ring give 11
  // records; damage at 4 with a restart point at 7 removes 4 to 6 and leaves 8 frames. With no
  // restart point the film keeps frames 0 to 3.
  p->recordCount = z->header.frameCount;
  if (restart != 0) RemoveRecords(p, k, restart);
  else p->recordCount = k;
  z->header.frameCount = p->recordCount;
  z->header.headerFlags &= ~1u;
  if (p->index) p->index->CutAt(k);
  p->soundPosition.Forget();
  z->currentFrame = AfterCut(z->currentFrame, k, restart);
  if (z->header.frameCount == 0) EnterErrorState(z, kZanthCorruptData, "No playable Zanther frames\r\n");
}

}  // namespace zanth

bool ZanthSeekExact(Zanth* z, uint32_t frame) {
  if (!z || z->readError) return false;
  ZanthPrivate* p = z->internal;
  uint32_t lap = 1;
  if (!FindStateBefore(z, &frame, &lap)) return false;
  p->lap = lap;
  // The palette from before the frame goes in first, so PrepareCurrentFrame lays the frame's own
  // palette chunk on top of it.
  std::memcpy(z->palette, p->seekState.palette, sizeof z->palette);
  z->currentFrame = frame;
  PrepareCurrentFrame(z);
  if (z->readError) return false;
  // These flags make the next decode report the palette as new and rebuild the 16-bit colours.
  z->paletteChanged = 1;
  p->paletteFrame = -1;
  p->paletteApplied = true;
  if (p->output.present && p->output.target.bytesPerPixel == 2) BuildColourTable(z);
  PresentPicture(z, p->seekState.pixels.data());
  // The picture was replaced whole, so the next decode marks every block as changed.
  p->fullRedraw = true;
  p->dirty.Clear();
  RestartTiming(p);
  PositionSound(z, z->currentFrame);
  return z->readError == 0;
}

bool ZanthIndexStep(Zanth* z, uint32_t budgetMs) {
  if (!z || z->readError) return false;
  ZanthPrivate* p = z->internal;
  for (;;) {
    uint32_t failed = 0;
    const StepResult r = Index(z).Step(z, budgetMs, &failed);
    // Returns true only once the pass is complete. A non-salvaged film also returns true at
    // damage, once the pass has been stopped there.
    if (r == StepResult::kOk) return p->index->done();
    if (r == StepResult::kShortRead) {
      EnterErrorState(z, kZanthShortRead, "Zanther file read came back short\r\n");
      return false;
    }
    if (!p->salvage) {
      // Play finds the damage when it gets there; the pass goes no further.
      p->index->StopAt(failed);
      return true;
    }
    const uint32_t current = z->currentFrame;
    CutDamagedFrame(z, failed, "its data does not decode");
    if (z->readError) return false;
    // The frame being shown was left out or moved: prepare its successor.
    if (current >= failed && !ZanthSeekExact(z, z->currentFrame < z->header.frameCount ? z->currentFrame : 0))
      return false;
  }
}

uint32_t ZanthIndexedFrames(const Zanth* z) {
  if (!z || !z->internal->index) return 0;
  return std::min(z->internal->index->indexedFrames(), z->header.frameCount);
}

uint32_t ZanthSeekCost(const Zanth* z, uint32_t frame) {
  if (!z || z->header.frameCount == 0) return 0;
  Zanth* handle = const_cast<Zanth*>(z);
  frame = std::min(frame, z->header.frameCount - 1);
  const uint32_t lap = frame == 0 ? 1 : std::max<uint32_t>(1, z->internal->lap);
  return Index(handle).Cost(z, lap, frame);
}

void ZanthSetCheckpointBudget(Zanth* z, size_t bytes) {
  if (!z) return;
  z->internal->checkpointBudget = bytes;
  if (z->internal->index) z->internal->index->SetBudget(bytes);
}

size_t ZanthCheckpointBytes(const Zanth* z) {
  return z && z->internal->index ? z->internal->index->bytes() : 0;
}

uint32_t ZanthRestartPointCount(const Zanth* z) {
  if (!z) return 0;
  uint32_t count = 0;
  // The ring frame is never counted.
  for (uint32_t k = 0; k < z->header.frameCount; ++k) count += z->internal->recordSizes[k] & kZanthRestartPointFlag;
  return count;
}

bool ZanthIsRestartPoint(const Zanth* z, uint32_t frame) {
  return z && frame < z->header.frameCount && (z->internal->recordSizes[frame] & kZanthRestartPointFlag) != 0;
}

uint32_t ZanthLap(const Zanth* z) { return z ? z->internal->lap : 0; }

uint32_t ZanthLapsAgree(const Zanth* z) {
  // 2 is returned while no index exists.
  return z && z->internal->index ? z->internal->index->lapsAgree() : 2;
}

ZanthDamageReport ZanthDamage(const Zanth* z) {
  ZanthDamageReport report;
  if (!z) return report;
  report = z->internal->damage;
  // framesInFile keeps the count read from the header at open, while playableFrames is taken at
  // call time, after any cuts.
  report.playableFrames = z->header.frameCount;
  return report;
}

// Runs the pass with a zero time budget and discards the result; damage still enters the error
// state or is cut as in ZanthIndexStep.
void ZanthVerify(Zanth* z) { (void)ZanthIndexStep(z, 0); }
