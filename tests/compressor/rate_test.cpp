// Rate settings, the threshold search, the leftover budget and the hint file.
#include <gtest/gtest.h>

#include <random>

#include "compressor/hint_file.h"
#include "compressor/rate_control.h"

namespace zanthc {
namespace {

FrameLayout Layout(int blocksWide, int blocksHigh) {
  FrameLayout l;
  l.codedWidth = 4 * blocksWide;
  l.codedHeight = 4 * blocksHigh;
  l.rowStep = l.codedWidth;
  return l;
}

// An analysis with made-up costs: what the threshold choice reads.
void RandomCosts(BlockAnalysis& a, std::mt19937& rng) {
  for (uint32_t j = 0; j < a.blockCount(); ++j) {
    const uint32_t r = rng() % 10;
    a.skip[j] = r == 0 ? 0 : r == 1 ? kCostNoSkip : rng() % 90000;
    a.solid[j] = rng() % 4 == 0 ? 0 : rng() % 90000;
    a.two[j] = rng() % 3 == 0 ? kCostNone : rng() % 60000;
    a.solidColour[j] = static_cast<uint8_t>(rng() % 3);
    a.descriptor[j] = 0x01020003;
  }
}

TEST(ThresholdSearch, MatchesABruteForceSearchOnSmallFrames) {
  std::mt19937 rng(21);
  int compared = 0;
  for (int trial = 0; trial < 200; ++trial) {
    BlockAnalysis a(Layout(1 + rng() % 4, 1 + rng() % 3), 1, BestColourScalar);
    RandomCosts(a, rng);
    const uint64_t budget = rng() % 200;
    // Every threshold's estimate; the search assumes them non-increasing.
    std::vector<uint64_t> estimate(81921);
    bool monotone = true;
    for (uint32_t t = 0; t <= 81920; ++t) {
      estimate[t] = EstimateSize(a, t);
      if (t && estimate[t] > estimate[t - 1]) monotone = false;
    }
    if (!monotone) continue;
    ++compared;
    // The largest estimate within the budget, else the smallest above it.
    uint64_t want = 0x0FFFFFFF;
    bool fits = false;
    for (uint64_t e : estimate)
      if (e <= budget && (!fits || e > want)) want = e, fits = true;
    if (!fits)
      for (uint64_t e : estimate) want = std::min(want, e);
    uint64_t count = 0;
    const uint32_t t = SearchThreshold([&](uint32_t x) { return estimate[x]; }, budget, &count);
    ASSERT_EQ(count, want) << "trial " << trial;
    ASSERT_EQ(estimate[t], count) << "trial " << trial;
  }
  EXPECT_GT(compared, 100);
}

TEST(SizeEstimate, CountsPiecesPerKind) {
  BlockAnalysis a(Layout(200, 1), 1, BestColourScalar);
  // 130 skip blocks (pieces 128 + 2), 2 solid of colour 1, 1 solid of colour
  // 2, 60 two-colour (59 + 1), 7 full.
  for (uint32_t j = 0; j < 200; ++j) {
    a.skip[j] = j < 130 ? 0 : kCostNone;
    a.solid[j] = j >= 130 && j < 133 ? 0 : kCostNone;
    a.solidColour[j] = j < 132 ? 1 : 2;
    a.two[j] = j >= 133 && j < 193 ? 0 : kCostNone;
  }
  EXPECT_EQ(EstimateSize(a, 0), 2u + 2 + 2 + (2 + 4 * 60) + (1 + 16 * 7));
}

TEST(RateSettings, EachKindSetsTheThresholdOrBudget) {
  std::mt19937 rng(4);
  BlockAnalysis a(Layout(20, 15), 1, BestColourScalar);
  RandomCosts(a, rng);
  const RateInputs inputs{10000, 5000, 0};  // 10 frames per second, a 5000-byte input frame

  // 0 to 100: the threshold of the table, no leftover.
  int32_t rate = 30;
  ThresholdChoice c = ChooseThreshold(a, rate, inputs);
  EXPECT_EQ(c.threshold, 272u);
  EXPECT_EQ(c.leftover, 0);
  rate = 0;
  EXPECT_EQ(ChooseThreshold(a, rate, inputs).threshold, 1u);
  rate = 100;
  EXPECT_EQ(ChooseThreshold(a, rate, inputs).threshold, 130089u);

  // Bytes per second: the budget is D x 3Q / 203000 less the sound; the
  // estimate at the chosen threshold fits it, one step lower does not.
  EXPECT_EQ(FrameBudget(60900, 10000, 0), 9000u);
  EXPECT_EQ(FrameBudget(60900, 10000, 1000), 8000u);
  EXPECT_EQ(FrameBudget(60900, 10000, 20000), 0u);
  EXPECT_EQ(FrameBudget(1431655765, 1, 0), 21157u) << "3Q still fits 32 bits at the largest setting";
  rate = 20300;  // a budget of 3000 bytes
  c = ChooseThreshold(a, rate, inputs);
  const uint64_t e = EstimateSize(a, c.threshold);
  EXPECT_LE(e, 3000u);
  EXPECT_EQ(c.leftover, int64_t(3000 - e));

  // -401 to -600: a percentage of the frame's own size per second, stored back.
  rate = -450;  // 50% of 5000 bytes x 10 frames per second
  ChooseThreshold(a, rate, inputs);
  EXPECT_EQ(rate, 25000);

  // -1 to -200: a percentage of the whole input over its length.
  EXPECT_EQ(SizePercentToRate(-20, 1000000, 100, 10000), 20000);
  EXPECT_EQ(SizePercentToRate(-20, 1000000, 100, 0), 0) << "untimed input";
}

TEST(RateSettings, TooSmallBudgetTakesTheSmallestEstimate) {
  std::mt19937 rng(8);
  BlockAnalysis a(Layout(10, 10), 1, BestColourScalar);
  RandomCosts(a, rng);
  int32_t rate = 1000;  // 14 bytes a frame at 100 frames per second
  const ThresholdChoice c = ChooseThreshold(a, rate, {1000, 0, 0});
  EXPECT_EQ(EstimateSize(a, c.threshold), EstimateSize(a, 81920));
  EXPECT_EQ(c.leftover, 0);
}

TEST(LeftoverBudget, SpendsOnExactSolidsFirstSpreadOverTheFrame) {
  BlockAnalysis a(Layout(40, 1), 1, BestColourScalar);
  for (uint32_t j = 0; j < 40; ++j) {
    a.skip[j] = 500;  // would be skipped at the threshold
    a.solid[j] = j % 2 ? 0 : 700;
    a.solidColour[j] = 4;
    a.two[j] = kCostNone;
  }
  std::vector<uint32_t> words(40);
  ClassifyBlocks(a, 600, 5, words.data());  // 20 exact solids, budget for 5
  int solids = 0;
  std::vector<uint32_t> where;
  for (uint32_t j = 0; j < 40; ++j)
    if (words[j] == kWordSolid + 4) {
      ++solids;
      where.push_back(j);
    }
  EXPECT_EQ(solids, 5);
  // The countdown starts at 1, then runs with the stride 20 / 5 - 1 = 3: the
  // first exact solid and every third after it.
  EXPECT_EQ(where, (std::vector<uint32_t>{1, 7, 13, 19, 25}));
  for (uint32_t j = 0; j < 40; ++j)
    if (words[j] != kWordSolid + 4) {
      EXPECT_EQ(words[j], kWordSkip) << j;
    }
}

TEST(Classification, TiesGoToTheCheaperKind) {
  EXPECT_EQ(NormalKind(100, 100, 100, 100), BlockKind::kSkip);
  EXPECT_EQ(NormalKind(101, 100, 100, 100), BlockKind::kSolid);
  EXPECT_EQ(NormalKind(101, 101, 100, 100), BlockKind::kTwoColour);
  EXPECT_EQ(NormalKind(101, 101, 101, 100), BlockKind::kFull);
  EXPECT_EQ(NormalKind(kCostForced, kCostForced, kCostForced, 130089), BlockKind::kFull);
}

struct HintCase {
  const char* name;
  const char* text;
  int32_t firstFrameNumber;
  std::vector<uint8_t> keys;   // expected key flags of 10 frames
  std::vector<int32_t> rates;  // expected overrides
  size_t warnings;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class HintRules : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintRules, SetTheFramesTheLinesName) {
  const HintCase& c = GetParam();
  FrameHints hints;
  InitHints(hints, 10);
  const HintContext context{c.firstFrameNumber, 10, 2000000, 10, 10000};
  std::vector<std::string> warnings;
  ApplyHintText(c.text, context, hints, &warnings);
  EXPECT_EQ(hints.keyFrame, c.keys);
  EXPECT_EQ(hints.rateOverride, c.rates);
  EXPECT_EQ(warnings.size(), c.warnings);
}

const std::vector<uint8_t> kFirstKey = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<int32_t> kNoRates(10, -1);

INSTANTIATE_TEST_SUITE_P(
    Lines, HintRules,
    ::testing::Values(
        HintCase{"reversed_range_keys", "5 3 * 1\n", 1, {1, 0, 1, 1, 1, 0, 0, 0, 0, 0}, kNoRates, 0},
        HintCase{"start_before_first_ignored", "0 4 * 1\n", 1, kFirstKey, kNoRates, 0},
        HintCase{"start_after_last_ignored", "11 12 * 1\n", 1, kFirstKey, kNoRates, 0},
        HintCase{"end_cut_at_last", "8 99 50000\n", 1, kFirstKey, {-1, -1, -1, -1, -1, -1, -1, 50000, 50000, 50000}, 0},
        HintCase{"clear_frame_zero", "1 1 * 0", 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kNoRates, 0},
        HintCase{"later_lines_win", "2 4 30 1\r\n3 3 40 0\r\n", 1, {1, 1, 0, 1, 0, 0, 0, 0, 0, 0},
                 {-1, 30, 40, 30, -1, -1, -1, -1, -1, -1}, 0},
        HintCase{"numbers_from_first_frame", "20 21 * 1\n", 20, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, kNoRates, 0},
        HintCase{"lone_word_skipped", "3\n\n   \n", 1, kFirstKey, kNoRates, 0},
        HintCase{"size_percent_converted", "2 2 -10", 1, kFirstKey, {-1, 200000, -1, -1, -1, -1, -1, -1, -1, -1}, 0},
        HintCase{"frame_percent_kept", "2 2 -450", 1, kFirstKey, {-1, -450, -1, -1, -1, -1, -1, -1, -1, -1}, 0},
        HintCase{"rate_above_largest_taken_as_largest", "2 2 1431655766", 1, kFirstKey,
                 {-1, 1431655765, -1, -1, -1, -1, -1, -1, -1, -1}, 1},
        HintCase{"meaningless_rate_ignored", "2 3 500 1\n4 4 -300\n", 1, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, kNoRates,
                 2}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return info.param.name; });

// A larger rate never gives a smaller budget: the product with 3 is 64-bit.
TEST(RateSettings, BudgetGrowsWithTheRateUpToTheLargest) {
  uint64_t previous = 0;
  for (int64_t rate : {int64_t{1000}, int64_t{1} << 20, kMaxBytesPerSecond - 1, kMaxBytesPerSecond,
                       kMaxBytesPerSecond + 1, int64_t{INT32_MAX}}) {
    const uint64_t budget = FrameBudget(static_cast<int32_t>(rate), 10000, 0);
    EXPECT_GE(budget, previous) << rate;
    previous = budget;
  }
  EXPECT_EQ(FrameBudget(INT32_MAX, 10000, 0), uint64_t{INT32_MAX} * 3 * 10000 / 203000);
}

TEST(HintFile, LinesLongerThan127CharactersAreCut) {
  FrameHints hints;
  InitHints(hints, 10);
  // The key field lies beyond character 127 and is lost.
  const std::string line = "2 2 5000" + std::string(130, ' ') + "1\n";
  ApplyHintText(line, {1, 10, 0, 10, 10000}, hints, nullptr);
  EXPECT_EQ(hints.rateOverride[1], 5000);
  EXPECT_EQ(hints.keyFrame[1], 0);
}

TEST(HintFile, MissingFileIsReported) {
  FrameHints hints;
  InitHints(hints, 3);
  EXPECT_FALSE(ReadHintFile("/nonexistent/hints.txt", {1, 3, 0, 3, 10000}, hints, nullptr));
}

}  // namespace
}  // namespace zanthc
