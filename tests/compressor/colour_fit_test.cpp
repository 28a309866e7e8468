// The colour fit: seeds, partitions, ties and the pattern rule, and the
// kernels of the best-colour search against each other.
#include <gtest/gtest.h>

#include <random>

#include "compressor/colour_fit.h"

namespace zanthc {
namespace {

DistanceTable GreyTable() {
  uint8_t palette[768];
  for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i);
  DistanceTable t;
  t.Build(palette);
  return t;
}

TEST(DistanceTable, RoundedEuclideanTimesHundred) {
  uint8_t palette[768] = {};
  palette[3] = 255, palette[4] = 255, palette[5] = 255;  // entry 1 white
  palette[6] = 3, palette[7] = 4;                        // entry 2 (3,4,0)
  palette[9] = 1, palette[10] = 1;                       // entry 3 (1,1,0): sqrt 2
  DistanceTable t;
  t.Build(palette);
  EXPECT_EQ(t(0, 1), 44200u);
  EXPECT_EQ(t(0, 2), 500u);
  EXPECT_EQ(t(2, 0), 500u);
  EXPECT_EQ(t(0, 3), 100u);
  EXPECT_EQ(t(5, 6), 0u);  // two black entries
  EXPECT_EQ(t.Brightness(1), 765u);
}

TEST(ColourFit, OneValueIsSolidWithoutTwoColourFit) {
  const DistanceTable t = GreyTable();
  uint8_t block[16];
  std::fill(block, block + 16, 77);
  BlockFit fit;
  fit.descriptor = 0x12345678;
  FitBlock(block, t, {0, 256}, BestColourScalar, fit);
  EXPECT_EQ(fit.solidCost, 0u);
  EXPECT_EQ(fit.solidColour, 77);
  EXPECT_EQ(fit.twoCost, kCostNone);
  EXPECT_EQ(fit.descriptor, 0x12345678u);
}

TEST(ColourFit, SameColourUnderTwoIndicesIsStillExactlySolid) {
  uint8_t palette[768] = {};
  palette[3 * 5] = palette[3 * 9] = 40;  // entries 5 and 9 the same red
  DistanceTable t;
  t.Build(palette);
  uint8_t block[16];
  for (int k = 0; k < 16; ++k) block[k] = k % 3 ? 5 : 9;
  BlockFit fit;
  FitBlock(block, t, {0, 256}, BestColourScalar, fit);
  EXPECT_EQ(fit.solidCost, 0u);
  EXPECT_EQ(fit.solidColour, 5);  // the lowest index of the exact colours
  // Pair (9, 5) with equal distances: every pixel goes to the second colour,
  // bit 15 comes out set, so the colours change places and the bits invert.
  EXPECT_EQ(fit.descriptor, 9u << 24 | 5u << 16);
}

TEST(ColourFit, TwoValuesTakeTheNearestOfThePairInOrderOfAppearance) {
  const DistanceTable t = GreyTable();
  // Bit 15 (last pixel) is the first-seen value, so no swap.
  const uint8_t block[16] = {30, 200, 30, 200, 200, 200, 30, 30, 30, 30, 30, 30, 200, 30, 30, 30};
  BlockFit fit;
  FitBlock(block, t, {0, 256}, BestColourScalar, fit);
  EXPECT_EQ(fit.twoCost, 0u);
  EXPECT_EQ(fit.descriptor, 200u << 24 | 30u << 16 | 0x103Au);
  // Once bit 15 would be set, the pair is swapped and the pattern inverted.
  uint8_t flipped[16];
  std::copy(block, block + 16, flipped);
  flipped[15] = 200;
  FitBlock(flipped, t, {0, 256}, BestColourScalar, fit);
  EXPECT_EQ(fit.descriptor, 30u << 24 | 200u << 16 | (~0x903Au & 0xFFFF));
}

TEST(ColourFit, SeedsAndNearnessPartitionOnAWorkedBlock) {
  const DistanceTable t = GreyTable();
  // 10 x6, 20 x4, 200 x3, 210 x3. Seeds 210 (bright) and 10 (dark); groups
  // {10, 20} and {200, 210}; the brightness split is the same, so the pair is
  // the best colour of each group: 10 (cost 4 x 1700) and 200 (cost 3 x 1700,
  // the lowest of the tied indices 200, 202..206).
  const uint8_t block[16] = {200, 10, 20, 210, 10, 200, 20, 10, 210, 10, 20, 200, 210, 10, 20, 10};
  BlockFit fit;
  FitBlock(block, t, {0, 256}, BestColourScalar, fit);
  uint32_t pattern = 0;
  for (int k = 0; k < 16; ++k)
    if (block[k] >= 200) pattern |= 1u << k;
  EXPECT_EQ(fit.descriptor, 200u << 24 | 10u << 16 | pattern);
  EXPECT_EQ(fit.twoCost, 4u * 1700 + 3u * 1700);
}

TEST(ColourFit, BrightnessPartitionWinsWhenItIsCheaper) {
  const DistanceTable t = GreyTable();
  // 0 x1, 100 x7, 140 x7, 160 x1. The far seeds 0 and 160 leave 0 alone on
  // the dark side of nearness ({0} and {100, 140, 160}, at least 48300), while
  // the brightness mean splits {0, 100} from {140, 160}: 17300 + 3500, cheaper.
  const uint8_t block[16] = {0, 100, 140, 100, 140, 100, 140, 100, 140, 100, 140, 100, 140, 160, 140, 100};
  BlockFit fit;
  FitBlock(block, t, {0, 256}, BestColourScalar, fit);
  uint32_t pattern = 0;
  for (int k = 0; k < 16; ++k)
    if (block[k] >= 140) pattern |= 1u << k;
  EXPECT_EQ(fit.descriptor, 140u << 24 | 100u << 16 | pattern);
  EXPECT_EQ(fit.twoCost, 17300u + 3500u);
}

TEST(ColourFit, ColoursStayInsideThePaletteRange) {
  const DistanceTable t = GreyTable();
  std::mt19937 rng(5);
  for (int trial = 0; trial < 300; ++trial) {
    uint8_t block[16];
    for (auto& p : block) p = static_cast<uint8_t>(rng() % 256);
    const PaletteRange range{static_cast<int>(rng() % 100), static_cast<int>(1 + rng() % 100)};
    BlockFit fit;
    FitBlock(block, t, range, BestColourScalar, fit);
    EXPECT_GE(fit.solidColour, range.first);
    EXPECT_LT(fit.solidColour, range.first + range.count);
    for (uint32_t c : {fit.descriptor >> 16 & 0xFF, fit.descriptor >> 24}) {
      EXPECT_GE(int(c), range.first);
      EXPECT_LT(int(c), range.first + range.count);
    }
    EXPECT_EQ(fit.descriptor & 0x8000, 0u) << "bit 15 of every pattern is clear";
  }
}

// Every best-colour kernel gives the scalar search's colour and cost.
class BestColourKernels : public ::testing::TestWithParam<BestColourFn> {};

TEST_P(BestColourKernels, AgreeWithTheScalarSearch) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 2000; ++trial) {
    uint8_t palette[768];
    // Few distinct colours make many ties, which must resolve alike.
    for (auto& c : palette) c = static_cast<uint8_t>((rng() % 4) * 60);
    DistanceTable t;
    t.Build(palette);
    uint8_t values[16], counts[16];
    const int size = static_cast<int>(rng() % 17);
    for (int k = 0; k < size; ++k) {
      values[k] = static_cast<uint8_t>(rng());
      counts[k] = static_cast<uint8_t>(1 + rng() % 16);
    }
    const int first = static_cast<int>(rng() % 256);
    const PaletteRange range{first, static_cast<int>(1 + rng() % (256 - first))};
    uint32_t expectedCost = 0, cost = 0;
    const uint8_t expected = BestColourScalar(values, counts, size, t, range, &expectedCost);
    const uint8_t got = GetParam()(values, counts, size, t, range, &cost);
    ASSERT_EQ(got, expected) << "trial " << trial;
    ASSERT_EQ(cost, expectedCost) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BestColourKernels, ::testing::Values(BestColourScalar, ChooseBestColour(false)));

}  // namespace
}  // namespace zanthc
