// Costs of blocks across frames: reuse, exactly shown blocks, palette ranges,
// the next-frame rule and key frames made on the spot.
#include <gtest/gtest.h>

#include "compressor/block_analysis.h"
#include "compressor/rate_control.h"

namespace zanthc {
namespace {

class Analysis : public ::testing::Test {
 protected:
  // The 8x4 layout with rowStep 8 holds two 4x4 blocks side by side, and the grey palette maps
  // entry i to (i,i,i).
  Analysis() : analysis_(Layout(), 1, BestColourScalar) {
    uint8_t palette[768];
    for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i);
    analysis_.SetPalette(palette);
    // Block 0 one colour, block 1 sixteen greys.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) pixels_[y * 8 + x] = x < 4 ? 50 : static_cast<uint8_t>(10 + 10 * (y * 4 + x - 4));
  }
  static FrameLayout Layout() {
    FrameLayout l;
    l.codedWidth = 8;
    l.codedHeight = 4;
    l.rowStep = 8;
    return l;
  }
  // A key frame with block 1 coded as a two-colour block.
  void FirstFrame() {
    analysis_.Gather(pixels_);
    // The {0, 256} range lets the fit use every palette entry.
    analysis_.ComputeCosts(true, true, {0, 256});
    ASSERT_LT(analysis_.two[1], analysis_.solid[1]);
    uint32_t words[2];
    // Block 0 is coded as kWordSolid plus its colour, and block 1 by its two-colour descriptor.
    ClassifyBlocks(analysis_, analysis_.two[1], 0, words);
    ASSERT_EQ(words[0], kWordSolid + 50);
    ASSERT_EQ(words[1], analysis_.descriptor[1]);
  }
  BlockAnalysis analysis_;
  uint8_t pixels_[32];
};

TEST_F(Analysis, RepeatedFrameSkipsExactBlocksAndKeepsTheOtherFits) {
  FirstFrame();
  // The key frame's fit of block 1 is saved, to check that repeating the same pixels keeps it.
  const uint32_t two = analysis_.two[1], solid = analysis_.solid[1], descriptor = analysis_.descriptor[1];
  analysis_.Gather(pixels_);
  analysis_.ComputeCosts(false, false, {0, 256});
  EXPECT_EQ(analysis_.skip[0], 0u) << "shown exactly";
  EXPECT_EQ(analysis_.solid[0], kCostNone);
  EXPECT_EQ(analysis_.two[0], kCostNone);
  EXPECT_EQ(analysis_.solid[1], solid) << "fit kept";
  EXPECT_EQ(analysis_.two[1], two);
  EXPECT_EQ(analysis_.descriptor[1], descriptor);
  EXPECT_EQ(analysis_.skip[1], two) << "skipping costs what the shown two-colour block costs";
}

TEST_F(Analysis, ShownColoursOutsideTheRangeCannotBeSkipped) {
  FirstFrame();
  analysis_.Gather(pixels_);
  // The range {100, 50} admits only entries 100..149, so neither shown block can be reused.
  analysis_.ComputeCosts(false, false, {100, 50});
  EXPECT_EQ(analysis_.skip[0], kCostNoSkip);
  EXPECT_EQ(analysis_.skip[1], kCostNoSkip);
  // Block 0's single value keeps solid cost 0 even outside the range, while block 1's solid colour
  // must fall inside it.
  EXPECT_EQ(analysis_.solid[0], 0u) << "a one-value block keeps its own colour";
  EXPECT_GE(analysis_.solidColour[1], 100);
  EXPECT_LT(analysis_.solidColour[1], 150);
}

TEST_F(Analysis, BlocksTheNextFrameRepeatsAreCodedExactly) {
  FirstFrame();
  analysis_.Gather(pixels_);
  analysis_.ComputeCosts(false, false, {0, 256});
  const uint32_t skip1 = analysis_.skip[1];
  uint8_t next[32];
  std::copy(pixels_, pixels_ + 32, next);
  // The last pixel, at x 7 and y 3, lies in block 1, so only that block differs in the next frame.
  next[31] ^= 1;  // block 1 changes, block 0 stays
  // Block 0 repeats in `next`, so its solid and two-colour costs become kCostForced while its skip
  // stays 0. Block 1 changed and keeps its skip cost.
  analysis_.ApplyNextFrameRule(next);
  EXPECT_EQ(analysis_.skip[0], 0u) << "an exact kind stays";
  EXPECT_EQ(analysis_.solid[0], kCostForced);
  EXPECT_EQ(analysis_.two[0], kCostForced);
  EXPECT_EQ(analysis_.skip[1], skip1);
}

TEST_F(Analysis, KeyFrameMadeOnTheSpotFitsUnfittedBlocksAndSkipsNothing) {
  FirstFrame();
  analysis_.Gather(pixels_);
  analysis_.ComputeCosts(false, false, {0, 256});
  ASSERT_EQ(analysis_.skip[0], 0u);
  // Block 0 is refitted with its exact colour 50, and every skip becomes kCostForced.
  analysis_.MakeKeyFrame({0, 256});
  EXPECT_EQ(analysis_.solid[0], 0u);
  EXPECT_EQ(analysis_.solidColour[0], 50);
  EXPECT_EQ(analysis_.skip[0], kCostForced);
  EXPECT_EQ(analysis_.skip[1], kCostForced);
}

}  // namespace
}  // namespace zanthc
