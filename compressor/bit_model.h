#pragma once
// What block kinds cost in bits, for the rate-distortion choice (--rdo).
// Untrained, the model counts the bytes the classic size estimate counts (a
// piece byte per run, a colour byte per solid run, four bytes per two-colour
// block, sixteen per full block). Trained on the symbols of a whole pass, it
// gives every value of the four trees the length of an ideal code for its
// count, and values never counted the length of a rare value plus the tree
// entry they would add.

#include <cstdint>
#include <vector>

namespace zanthc {

class BitModel {
 public:
  BitModel();

  // Counts the symbols of one frame exactly as the writer will code them
  // (`blocks`: the frame's pixels in block order, for full blocks).
  void CountFrame(const uint32_t* words, const uint8_t* blocks, uint32_t count);
  // Turns the counts into code lengths; the model is trained from then on
  // and the counts start again.
  void Train();
  bool trained() const { return trained_; }

  // Bits of the piece that starts a run of `kind` (0 two-colour, 1 full,
  // 2 skip, 3 solid in `colour`).
  float RunStartBits(int kind, uint8_t colour) const {
    return kind == 3 ? solidStart_[colour] : runStart_[kind];
  }
  // Bits of the two values of a two-colour block (descriptor as in the block word).
  float TwoColourBits(uint32_t descriptor) const;
  // Bits of the eight values of a full block (16 pixels, rows of four).
  float FullBits(const uint8_t* block) const;

 private:
  enum { kPattern = 0, kPair = 1, kFull = 2, kType = 3 };
  std::vector<uint32_t> counts_[4];
  std::vector<float> bits_[4];
  float unseen_[4] = {};
  float runStart_[3] = {8, 8, 8};
  float solidStart_[256];
  bool trained_ = false;
};

}  // namespace zanthc
