#pragma once
// The checkpoints behind exact seeking, and the index pass that makes them.
//
// The pass decodes the film in playback order into a picture of its own and
// keeps a checkpoint (picture and palette before the frame) at every
// `spacing`-th frame and at frame 1. After the first lap it decodes the lap
// start again (the ring frame over the last picture, or frame 0 over it) and
// goes on through the second lap, comparing with the first lap's
// checkpoints: from the first checkpoint where both laps agree on, every
// later frame agrees too (decoding is deterministic), so the second lap keeps
// checkpoints only up to there. A second lap that never agrees is kept whole,
// and the start of the third lap is compared with the second's.
//
// When the checkpoints outgrow the budget, the spacing doubles and every
// other checkpoint goes, so memory stays bounded whatever the film.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/picture_state.h"
#include "decoder/zanth.h"

namespace zanth {

class SeekIndex {
 public:
  SeekIndex(const Zanth* z, size_t budget);

  // Decodes ahead for about `budgetMs` ms (0: to the end). Returns the first
  // failure of a frame; `failedFrame` then names it. kOk when done or the
  // time is up.
  StepResult Step(Zanth* z, uint32_t budgetMs, uint32_t* failedFrame);
  bool done() const { return done_; }
  // Frames of the first lap that have their checkpoints.
  uint32_t indexedFrames() const;

  // `out` becomes the state before frame `frame` of lap class `lap` (1, or 2
  // for every later lap). Runs the pass as far as needed, or starts at a
  // restart point when that is nearer.
  StepResult StateBefore(Zanth* z, uint32_t lap, uint32_t frame, PictureState& out, uint32_t* failedFrame);
  // Frames that StateBefore would decode now.
  uint32_t Cost(const Zanth* z, uint32_t lap, uint32_t frame) const;

  size_t bytes() const;
  void SetBudget(size_t budget) { budget_ = budget; }
  uint32_t lapsAgree() const { return lapsAgree_; }
  // Forgets whatever lies at or beyond `frame` (the film was cut there) and
  // restarts the pass's later laps.
  void CutAt(uint32_t frame);
  // The film cannot be decoded at `frame`: the pass ends there.
  void StopAt(uint32_t frame) {
    done_ = true;
    stoppedAt_ = frame;
  }

 private:
  struct Checkpoint {
    uint32_t frame = 0;
    PictureState state;
  };

  StepResult Advance(Zanth* z, uint32_t* failedFrame);
  StepResult StartNextLap(Zanth* z, uint32_t* failedFrame);
  void Keep(int lap, uint32_t frame);
  void Thin();
  const Checkpoint* Nearest(int lap, uint32_t frame) const;
  bool PassHolds(uint32_t lap, uint32_t frame) const;
  bool NeedsPass(uint32_t lap, uint32_t frame) const;
  uint32_t LastRestartPoint(const Zanth* z, uint32_t frame) const;
  uint32_t EffectiveLap(uint32_t lap, uint32_t frame) const;

  std::vector<Checkpoint> laps_[2];   // first lap, second lap; sorted by frame
  PictureState pass_;                  // the state before passFrame_ of passLap_
  StepScratch scratch_;
  uint32_t passLap_ = 1;
  uint32_t passFrame_ = 0;
  uint32_t agreeFrom_ = UINT32_MAX;   // the second lap equals the first from here on
  uint32_t lapsAgree_ = 2;
  uint32_t spacing_ = 8;
  size_t pictureBytes_ = 0;
  size_t budget_ = 0;
  uint32_t stoppedAt_ = UINT32_MAX;
  bool done_ = false;
};

}  // namespace zanth
