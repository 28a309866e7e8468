#pragma once
// The rate-distortion choice of block kinds (--rdo): every block becomes the
// kind (skip, one colour, two colours with a pattern, all pixels) that makes
// distortion + lambda x bits least over the whole frame, runs included: a
// block of the same kind as the one before it extends that run, any other
// starts a new one and pays for its piece. The distortion is the squared RGB
// error between the frame's pixels and what the decoder would show; the bits
// come from a BitModel. Lambda is chosen per frame to meet a byte budget or a
// distortion (that of the classic choice at an error threshold).
//
// The candidates are the block analysis's own fits; kinds the analysis rules
// out (skip on key frames or outside the palette range, kinds that the
// next-frame rule forbids) are never chosen, so the file follows the same
// rules as the classic one.

#include <cstdint>
#include <vector>

#include "compressor/bit_model.h"
#include "compressor/block_analysis.h"

namespace zanthc {

class RdoChooser {
 public:
  explicit RdoChooser(uint32_t blockCount);

  // The squared distances of a new palette (768 bytes, R G B).
  void SetPalette(const uint8_t* palette);

  // Works out every block's candidates for the analysed frame.
  void Prepare(const BlockAnalysis& analysis, const BitModel& model);

  struct Choice {
    double lambda = 0;
    uint64_t bits = 0;        // the coded size the model expects
    uint64_t distortion = 0;  // squared error summed over the frame
    uint32_t changed = 0;     // blocks that are not skipped
  };
  // The least lambda whose choice fits `budgetBits` (the largest lambda when
  // none does).
  Choice ForBudget(uint64_t budgetBits);
  // The largest lambda whose choice stays within `distortion`.
  Choice ForDistortion(uint64_t distortion);

  // The distortion of the classic choice at threshold T (no exact-block budget).
  uint64_t ClassicDistortion(const BlockAnalysis& analysis, uint32_t threshold) const;

  // Codes every block as the last choice decided: block words and the
  // picture the decoder shows; saves the current blocks as the previous source.
  void Apply(BlockAnalysis& analysis, uint32_t* words) const;

 private:
  struct Candidate {
    uint32_t distortion[4];
    float bits[4];
    float start[4];  // bits of the piece that starts a run of this kind here
    uint8_t allowed;  // bit k: kind k may be chosen
    uint8_t colour;   // the solid colour
  };
  Choice Solve(double lambda);
  uint32_t Distortion(const uint8_t* shown, const uint8_t* source) const;

  std::vector<uint32_t> squared_;
  std::vector<Candidate> blocks_;
  std::vector<uint8_t> back_;   // per block and kind: the kind of the block before
  std::vector<uint8_t> kinds_;  // the last choice
};

}  // namespace zanthc
