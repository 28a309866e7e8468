// The rate-distortion choice on a small frame: the budget decides between
// exact and cheap kinds, the distortion target is met, kinds the analysis
// rules out are never chosen, and the bit model learns from what it counts.
#include <gtest/gtest.h>

#include "compressor/bit_model.h"
#include "compressor/block_analysis.h"
#include "compressor/rate_control.h"
#include "compressor/rdo.h"

namespace zanthc {
namespace {

class Rdo : public ::testing::Test {
 protected:
  static constexpr int kWidth = 32, kHeight = 16;
  Rdo() : analysis_(Layout(), 1, BestColourScalar), chooser_(analysis_.blockCount()) {
    for (int i = 0; i < 256; ++i) palette_[3 * i] = palette_[3 * i + 1] = palette_[3 * i + 2] = static_cast<uint8_t>(i);
    analysis_.SetPalette(palette_);
    chooser_.SetPalette(palette_);
    // Flat blocks, gradients and noise: every kind has its place.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        pixels_[y * kWidth + x] = static_cast<uint8_t>(x < 8 ? 40 : x < 16 ? 10 * (x + y) : (x * 97 + y * 31) % 251);
  }
  static FrameLayout Layout() {
    FrameLayout l;
    l.codedWidth = kWidth;
    l.codedHeight = kHeight;
    l.rowStep = kWidth;
    return l;
  }
  BlockAnalysis analysis_;
  RdoChooser chooser_;
  BitModel model_;
  uint8_t palette_[768];
  uint8_t pixels_[kWidth * kHeight];
};

TEST_F(Rdo, BudgetChoosesBetweenExactAndCheapKinds) {
  analysis_.Gather(pixels_);
  analysis_.ComputeCosts(true, true, {0, 256});
  chooser_.Prepare(analysis_, model_);
  const RdoChooser::Choice rich = chooser_.ForBudget(1u << 30);
  EXPECT_EQ(rich.distortion, 0u) << "a budget that pays for everything gives every pixel";
  const RdoChooser::Choice poor = chooser_.ForBudget(0);
  EXPECT_GT(poor.distortion, 0u);
  EXPECT_LT(poor.bits, rich.bits);
  // In between: the choice fits the budget and loses less than the poorest.
  const uint64_t budget = (rich.bits + poor.bits) / 2;
  const RdoChooser::Choice middle = chooser_.ForBudget(budget);
  EXPECT_LE(middle.bits, budget);
  EXPECT_LT(middle.distortion, poor.distortion);
  // A key frame: nothing is skipped, every block's word is applied and the
  // picture shown is what the words say.
  std::vector<uint32_t> words(analysis_.blockCount());
  chooser_.Apply(analysis_, words.data());
  for (uint32_t j = 0; j < analysis_.blockCount(); ++j) EXPECT_NE(words[j], kWordSkip) << j;
  uint64_t shownError = 0;
  for (uint32_t j = 0; j < analysis_.blockCount(); ++j)
    for (int k = 0; k < 16; ++k) {
      const int d = int(analysis_.reconstruction()[j * 16 + k]) - int(analysis_.current()[j * 16 + k]);
      shownError += uint64_t(3 * d * d);
    }
  EXPECT_EQ(shownError, middle.distortion);
}

TEST_F(Rdo, DistortionTargetOfTheClassicThresholdIsMet) {
  analysis_.Gather(pixels_);
  analysis_.ComputeCosts(true, true, {0, 256});
  chooser_.Prepare(analysis_, model_);
  for (uint32_t threshold : {kErrorThresholds[10], kErrorThresholds[40], kErrorThresholds[80]}) {
    const uint64_t target = chooser_.ClassicDistortion(analysis_, threshold);
    const RdoChooser::Choice c = chooser_.ForDistortion(target);
    EXPECT_LE(c.distortion, target) << threshold;
  }
  EXPECT_EQ(chooser_.ForDistortion(0).distortion, 0u);
}

TEST_F(Rdo, RepeatedFrameIsSkippedAndTheModelLearnsItsSymbols) {
  analysis_.Gather(pixels_);
  analysis_.ComputeCosts(true, true, {0, 256});
  chooser_.Prepare(analysis_, model_);
  chooser_.ForBudget(1u << 30);
  std::vector<uint32_t> words(analysis_.blockCount());
  chooser_.Apply(analysis_, words.data());
  model_.CountFrame(words.data(), analysis_.current(), analysis_.blockCount());
  const float fullBefore = model_.FullBits(analysis_.current() + 16 * 3);
  model_.Train();
  EXPECT_TRUE(model_.trained());
  EXPECT_LT(model_.FullBits(analysis_.current() + 16 * 3), fullBefore) << "a counted full block costs fewer bits";
  uint8_t unseen[16];
  for (int k = 0; k < 16; ++k) unseen[k] = static_cast<uint8_t>(200 + k);
  EXPECT_GT(model_.FullBits(unseen), model_.FullBits(analysis_.current() + 16 * 3)) << "values never counted cost more";

  // The same frame again: every block is shown exactly, so all are skipped.
  analysis_.Gather(pixels_);
  analysis_.ComputeCosts(false, false, {0, 256});
  chooser_.Prepare(analysis_, model_);
  const RdoChooser::Choice again = chooser_.ForBudget(1u << 30);
  EXPECT_EQ(again.changed, 0u);
  EXPECT_EQ(again.distortion, 0u);
}

}  // namespace
}  // namespace zanthc
