/*
 * Builds and uses the checkpoints behind exact seeking. Step and StateBefore both drive Advance,
 * which decodes one record into pass_; before decoding frame 1 or a frame that is a multiple of
 * spacing_, it has Keep store a copy of the state. Past the last frame, StartNextLap decodes the
 * lap start and compares the result with that lap's frame-1 checkpoint to decide whether a second
 * lap is needed. Keep calls Thin whenever bytes() exceeds the budget. StateBefore and Cost start
 * from whichever is later, the nearest checkpoint or the last restart point, while CutAt and
 * StopAt reset or end the pass.
 */
#include "decoder/seek_index.h"

#include <algorithm>

#include "decoder/clock.h"
#include "decoder/zanth_internal.h"
#include "decoder/zanth_seek.h"

namespace zanth {

namespace {

// Marks "no frame" for the restart lookup, the stop point and the point where the laps agree.
constexpr uint32_t kNone = UINT32_MAX;

uint32_t FrameCount(const Zanth* z) { return z->header.frameCount; }

}  // namespace

SeekIndex::SeekIndex(const Zanth* z, size_t budget) : budget_(budget) {
  pictureBytes_ = size_t{z->header.width} * z->internal->storedHeight;
  pass_.pixels.assign(pictureBytes_, 0);
  // As many checkpoints as the budget holds beside the pass's own pictures
  // and the checkpoints at frame 1, spread evenly over the film.
  const uint64_t perPicture = pictureBytes_ + sizeof(Checkpoint);
  // When the budget is not above six pictures' worth, room for one picture is assumed. Example:
  // with a budget of 10 perPicture, room holds 4, so fits is 4, and 1000 frames give a wanted
  // spacing of 250.
  const uint64_t room = budget_ > 6 * perPicture ? budget_ - 6 * perPicture : perPicture;
  const uint64_t fits = std::max<uint64_t>(1, room / perPicture);
  const uint64_t wanted = (uint64_t{FrameCount(z)} + fits - 1) / fits;
  // The cap at 2^30 lets Thin keep doubling spacing_ without overflowing a uint32_t.
  spacing_ = static_cast<uint32_t>(std::max<uint64_t>(kZanthMinCheckpointSpacing, std::min<uint64_t>(wanted, 1u << 30)));
}

uint32_t SeekIndex::indexedFrames() const {
  // After StopAt this is the stop frame, and during the first lap it is the pass position;
  // otherwise every first-lap frame is covered and kNone is returned.
  if (stoppedAt_ != kNone) return stoppedAt_;
  return passLap_ == 1 && !done_ ? passFrame_ : kNone;
}

size_t SeekIndex::bytes() const {
  size_t total = 2 * pictureBytes_;
  for (const auto& lap : laps_) total += lap.size() * (pictureBytes_ + sizeof(Checkpoint));
  return total;
}

void SeekIndex::Keep(int lap, uint32_t frame) {
  std::vector<Checkpoint>& list = laps_[lap - 1];
  // A frame that is already kept is not stored again, for example when the pass re-advances after
  // CutAt, so each list stays sorted and free of duplicates.
  if (!list.empty() && list.back().frame >= frame) return;
  list.push_back(Checkpoint{frame, pass_});
  if (bytes() > budget_) Thin();
}

// Doubles the spacing and drops the checkpoints that fall between; frame 1
// (where laps are compared) always stays.
void SeekIndex::Thin() {
  // Stops once the checkpoints fit the budget or the spacing reaches its cap.
  while (bytes() > budget_ && spacing_ < (1u << 30)) {
    spacing_ *= 2;
    for (auto& list : laps_) {
      // Frame 1 and multiples of the new spacing survive; going from 8 to 16 drops frames 8, 24,
      // 40 and so on.
      std::erase_if(list, [this](const Checkpoint& c) { return c.frame > 1 && c.frame % spacing_ != 0; });
    }
    // Once both laps together hold four or fewer checkpoints, thinning stops even if the budget is
    // still exceeded.
    if (laps_[0].size() + laps_[1].size() <= 4) break;
  }
}

// Decodes one record of the pass and keeps the checkpoints that fall on it.
StepResult SeekIndex::Advance(Zanth* z, uint32_t* failedFrame) {
  const uint32_t n = FrameCount(z);
  if (passFrame_ >= n) return StartNextLap(z, failedFrame);
  const uint32_t f = passFrame_;
  if (passLap_ == 2) {
    const Checkpoint* first = Nearest(1, f);
    // Nearest returns frame f itself only if lap 1 kept it, so laps are compared only at first-lap
    // checkpoints.
    if (f % spacing_ == 0 && first && first->frame == f && first->state.SameAs(pass_)) {
      // The second lap has caught up with the first: the rest is the same.
      agreeFrom_ = f;
      lapsAgree_ = 1;
      done_ = true;
      return StepResult::kOk;
    }
  }
  // Keep runs before the decode, so the checkpoint holds the state before frame f.
  if (f % spacing_ == 0 || f == 1) Keep(static_cast<int>(passLap_), f);
  // On failure passFrame_ is not advanced, so a later call retries the same frame.
  const StepResult r = DecodeRecordOnto(z, f, pass_, scratch_);
  if (r != StepResult::kOk) {
    *failedFrame = f;
    return r;
  }
  ++passFrame_;
  return StepResult::kOk;
}

// At the end of a lap: the lap start decoded over its last picture, compared
// with the lap before at frame 1.
StepResult SeekIndex::StartNextLap(Zanth* z, uint32_t* failedFrame) {
  const uint32_t n = FrameCount(z);
  if (n < 2) {
    lapsAgree_ = 1;
    done_ = true;
    return StepResult::kOk;
  }
  // With ringFrame set, the lap start is record n; otherwise it is frame 0.
  const uint32_t start = z->internal->ringFrame ? n : 0;
  const StepResult r = DecodeRecordOnto(z, start, pass_, scratch_);
  if (r != StepResult::kOk) {
    *failedFrame = start;
    return r;
  }
  // On lap 1 this compares with the first lap's frame-1 checkpoint; on lap 2 it compares with the
  // second lap's, which is how a third lap start is checked.
  const Checkpoint* before = Nearest(static_cast<int>(passLap_), 1);
  const bool same = before && before->frame == 1 && before->state.SameAs(pass_);
  // The lap start differs from the first lap's frame 1, so a second lap starts at frame 1, which
  // follows the lap start.
  if (passLap_ == 1 && !same) {
    passLap_ = 2;
    passFrame_ = 1;
    return StepResult::kOk;
  }
  // The first lap matches at frame 1, so every later lap equals it from frame 1 on.
  if (passLap_ == 1) agreeFrom_ = 1;
  // A value of 1 means the laps agree, 0 means they never do, and 2 (the initial value and the one
  // CutAt sets) means not yet known.
  lapsAgree_ = same ? 1 : 0;
  done_ = true;
  return StepResult::kOk;
}

StepResult SeekIndex::Step(Zanth* z, uint32_t budgetMs, uint32_t* failedFrame) {
  const uint32_t start = ZanthMilliseconds();
  while (!done_) {
    const StepResult r = Advance(z, failedFrame);
    if (r != StepResult::kOk) return r;
    // A budget of 0 runs to done; otherwise the time is checked after each record, so every call
    // decodes at least one record unless it fails.
    if (budgetMs != 0 && ZanthMilliseconds() - start >= budgetMs) break;
  }
  return StepResult::kOk;
}

uint32_t SeekIndex::EffectiveLap(uint32_t lap, uint32_t frame) const {
  // Frame 0, and lap-2 frames at or past agreeFrom_, read first-lap data. Example: with agreeFrom_
  // at 40, lap 2 frame 25 stays on lap 2 and frame 40 maps to lap 1.
  return lap >= 2 && frame != 0 && frame < agreeFrom_ ? 2 : 1;
}

const SeekIndex::Checkpoint* SeekIndex::Nearest(int lap, uint32_t frame) const {
  const std::vector<Checkpoint>& list = laps_[lap - 1];
  // upper_bound then one step back gives the last checkpoint at or before `frame`, or null when
  // there is none.
  auto it = std::upper_bound(list.begin(), list.end(), frame,
                             [](uint32_t f, const Checkpoint& c) { return f < c.frame; });
  return it == list.begin() ? nullptr : &*(it - 1);
}

// The pass's own picture is the state wanted.
bool SeekIndex::PassHolds(uint32_t lap, uint32_t frame) const {
  return !done_ && passLap_ == lap && passFrame_ == frame;
}

// The pass has not yet gone past `frame` of `lap`.
bool SeekIndex::NeedsPass(uint32_t lap, uint32_t frame) const {
  if (done_) return false;
  return passLap_ < lap || (passLap_ == lap && passFrame_ < frame);
}

uint32_t SeekIndex::LastRestartPoint(const Zanth* z, uint32_t frame) const {
  const uint32_t* sizes = z->internal->recordSizes;
  // Scans down from `frame` to 0; the k-- > 0 form stops at 0 without unsigned wraparound.
  for (uint32_t k = frame + 1; k-- > 0;)
    if (sizes[k] & kZanthRestartPointFlag) return k;
  return kNone;
}

uint32_t SeekIndex::Cost(const Zanth* z, uint32_t lap, uint32_t frame) const {
  lap = EffectiveLap(lap, frame);
  const uint32_t restart = LastRestartPoint(z, frame);
  uint32_t from = restart == kNone ? 0 : restart;
  if (NeedsPass(lap, frame)) {
    // The pass distance is the rest of the current lap when the pass is a lap behind, plus the
    // frames still to go up to `frame`.
    const uint32_t passDistance = (passLap_ < lap ? FrameCount(z) - passFrame_ : 0) + (frame - std::min(frame, passFrame_));
    // A first-lap restart point ahead of the pass is decoded from instead, the same choice
    // StateBefore makes with restartAhead.
    return restart != kNone && lap == 1 && restart > passFrame_ ? frame - restart : passDistance;
  }
  if (const Checkpoint* c = Nearest(static_cast<int>(lap), frame)) from = std::max(from == kNone ? 0 : from, c->frame);
  return frame - std::min(frame, from);
}

StepResult SeekIndex::StateBefore(Zanth* z, uint32_t lap, uint32_t frame, PictureState& out, uint32_t* failedFrame) {
  lap = EffectiveLap(lap, frame);
  const uint32_t restart = LastRestartPoint(z, frame);
  const bool restartAhead = restart != kNone && lap == 1 && NeedsPass(1, frame) && restart > passFrame_;
  while (!restartAhead && NeedsPass(lap, frame)) {
    const StepResult r = Advance(z, failedFrame);
    if (r != StepResult::kOk) return r;
    // The pass may reach agreement while it runs and set agreeFrom_, so a lap-2 request can turn
    // into lap 1.
    lap = EffectiveLap(lap, frame);
  }
  if (PassHolds(lap, frame)) {
    out = pass_;
    return StepResult::kOk;
  }
  uint32_t from = restart == kNone ? 0 : restart;
  const Checkpoint* c = Nearest(static_cast<int>(lap), frame);
  // A checkpoint older than the restart point is passed over in favour of decoding from the
  // restart point.
  if (c && (restart == kNone || c->frame >= restart)) {
    out = c->state;
    from = c->frame;
  } else {
    // A restart point decodes the same over any picture.
    out.pixels.assign(pictureBytes_, 0);
  }
  for (uint32_t k = from; k < frame; ++k) {
    const StepResult r = DecodeRecordOnto(z, k, out, scratch_);
    if (r != StepResult::kOk) {
      *failedFrame = k;
      return r;
    }
  }
  return StepResult::kOk;
}

void SeekIndex::CutAt(uint32_t frame) {
  // Drops every checkpoint at or after the cut, the whole second lap, and any agreement found so
  // far.
  for (auto& list : laps_) std::erase_if(list, [frame](const Checkpoint& c) { return c.frame >= frame; });
  laps_[1].clear();
  agreeFrom_ = kNone;
  lapsAgree_ = 2;
  // A pass still on lap 1 at or before the cut keeps its position; otherwise it resumes from the
  // nearest first-lap checkpoint, or from frame 0 with a zeroed picture.
  if (passLap_ != 1 || passFrame_ > frame) {
    // The pass starts over from the last first-lap checkpoint.
    const Checkpoint* c = Nearest(1, frame);
    passLap_ = 1;
    passFrame_ = c ? c->frame : 0;
    if (c) pass_ = c->state;
    else pass_.pixels.assign(pictureBytes_, 0);
  }
  done_ = false;
  stoppedAt_ = kNone;
}

}  // namespace zanth
