#include "compressor/rate_control.h"

#include <algorithm>
#include <cstring>

#include "compressor/runs.h"

namespace zanthc {

const uint32_t kErrorThresholds[101] = {
    1,     9,     17,    25,    33,    42,    50,    58,    66,     75,     83,    91,    100,   108,   117,
    125,   134,   143,   152,   161,   170,   179,   188,   198,    208,    218,   228,   238,   249,   260,
    272,   284,   296,   309,   323,   337,   353,   369,   386,    404,    424,   445,   468,   492,   519,
    548,   580,   615,   653,   695,   741,   792,   848,   911,    980,    1057,  1143,  1239,  1346,  1465,
    1598,  1747,  1914,  2101,  2310,  2545,  2808,  3104,  3435,   3808,   4227,  4697,  5226,  5820,  6488,
    7240,  8085,  9036,  10106, 11309, 12663, 14188, 15903, 17834,  20007,  22453, 25206, 28306, 31796, 35724,
    40147, 45127, 50734, 57046, 64154, 72157, 81168, 91314, 102739, 115604, 130089};

namespace {

uint64_t RunBytes(BlockKind kind, uint32_t length) {
  const uint64_t pieces = PieceCount(length);
  switch (kind) {
    case BlockKind::kSkip: return pieces;
    case BlockKind::kSolid: return 2 * pieces;
    case BlockKind::kTwoColour: return pieces + 4ull * length;
    case BlockKind::kFull: return pieces + 16ull * length;
  }
  return 0;
}

}  // namespace

uint64_t EstimateSize(const BlockAnalysis& a, uint32_t threshold) {
  uint64_t total = 0;
  BlockKind runKind = BlockKind::kSkip;
  uint8_t runColour = 0;
  uint32_t runLength = 0;
  const uint32_t n = a.blockCount();
  for (uint32_t j = 0; j < n; ++j) {
    const BlockKind kind = NormalKind(a.skip[j], a.solid[j], a.two[j], threshold);
    const uint8_t colour = kind == BlockKind::kSolid ? a.solidColour[j] : 0;
    if (runLength && kind == runKind && colour == runColour) {
      ++runLength;
      continue;
    }
    if (runLength) total += RunBytes(runKind, runLength);
    runKind = kind;
    runColour = colour;
    runLength = 1;
  }
  if (runLength) total += RunBytes(runKind, runLength);
  return total;
}

uint32_t SearchThreshold(const std::function<uint64_t(uint32_t)>& estimate, uint64_t budget, uint64_t* count) {
  int64_t lo = 0, hi = 81920;
  uint64_t bestCount = 0x0FFFFFFF;
  uint32_t bestThreshold = 0;
  while (lo <= hi) {
    const uint32_t t = static_cast<uint32_t>((lo + hi + 1) / 2);
    const uint64_t e = estimate(t);
    if (e <= budget) {
      hi = int64_t{t} - 1;
      if (e > bestCount || bestCount > budget) {
        bestCount = e;
        bestThreshold = t;
      }
    } else {
      lo = int64_t{t} + 1;
      if (e < bestCount) {
        bestCount = e;
        bestThreshold = t;
      }
    }
  }
  *count = bestCount;
  return bestThreshold;
}

uint64_t FrameBudget(int32_t bytesPerSecond, uint32_t duration10us, uint32_t soundEstimate) {
  // In 64 bits: three times a large rate does not fit 32 (a rate above
  // kMaxBytesPerSecond is refused where it is read, but the sum must not
  // wrap whatever comes).
  const uint64_t triple = static_cast<uint64_t>(bytesPerSecond < 0 ? 0 : bytesPerSecond) * 3u;
  const uint64_t budget = uint64_t{duration10us} * triple / 203000;
  return budget > soundEstimate ? budget - soundEstimate : 0;
}

int32_t SizePercentToRate(int32_t value, uint64_t originalSize, uint32_t readerFrames, uint32_t duration10us) {
  const uint64_t divisor = uint64_t{readerFrames} * duration10us;
  if (divisor == 0 || value >= 0) return 0;
  const uint64_t rate = static_cast<uint64_t>(-int64_t{value}) * originalSize * 1000 / divisor;
  return static_cast<int32_t>(std::min<uint64_t>(rate, kMaxBytesPerSecond));
}

ThresholdChoice ChooseThreshold(const BlockAnalysis& analysis, int32_t& rate, const RateInputs& in) {
  ThresholdChoice choice;
  if (rate >= 0 && rate <= 100) {
    choice.threshold = kErrorThresholds[rate];
    return choice;
  }
  if (rate <= -400) {
    uint64_t perSecond = 0;
    if (in.duration10us) {
      const uint64_t s = in.originalFrameSize * 100000 / in.duration10us;
      perSecond = s * static_cast<uint64_t>(-400 - int64_t{rate}) / 100;
    }
    rate = static_cast<int32_t>(std::min<uint64_t>(perSecond, kMaxBytesPerSecond));
  }
  // Other negative settings never get here (the command line and the hint
  // file refuse or convert them); should one come, it gets no budget.
  const uint64_t budget = rate > 0 ? FrameBudget(rate, in.duration10us, in.soundEstimate) : 0;
  uint64_t count = 0;
  choice.threshold =
      SearchThreshold([&](uint32_t t) { return EstimateSize(analysis, t); }, budget, &count);
  choice.leftover = count < budget ? static_cast<int64_t>(budget - count) : 0;
  return choice;
}

bool AutoKeyFires(const BlockAnalysis& a, uint32_t threshold, uint32_t limit) {
  uint32_t changed = 0;
  const uint32_t n = a.blockCount();
  for (uint32_t j = 0; j < n; ++j)
    if (a.skip[j] > threshold && ++changed > limit) return true;
  return false;
}

namespace {

// The leftover budget spent on exact blocks (blocks a kind shows without
// error), spread evenly over the frame: one-colour ones first, then exact
// two-colour ones, then full ones. Every kind takes one block in `step`,
// counting down in `countdown`; a kind is reached only when the kinds before
// it have none left to take.
class ExactBlocks {
 public:
  ExactBlocks(const BlockAnalysis& a, int64_t leftover) : budget_(leftover) {
    if (budget_ <= 0) return;
    const uint32_t n = a.blockCount();
    for (uint32_t j = 0; j < n; ++j) {
      if (a.skip[j] == 0) continue;
      if (a.solid[j] == 0)
        ++nS_;
      else if (a.two[j] == 0)
        ++nM_;
      else
        ++nF_;
    }
    if (budget_ <= nS_)
      sS_ = nS_ / budget_ - 1;
    else if (budget_ <= nS_ + 4 * nM_)
      sM_ = nM_ / ((budget_ - nS_) / 4 + 1) - 1;
    else if (budget_ < nS_ + 4 * nM_ + 16 * nF_)
      sF_ = nF_ / ((budget_ - nS_ - 4 * nM_) / 16 + 1) - 1;
    sS_ = std::max<int64_t>(sS_, 1);
    sM_ = std::max<int64_t>(sM_, 1);
    sF_ = std::max<int64_t>(sF_, 1);
  }

  // The kind block j takes from the budget, in block order; false when the
  // block is left to the threshold.
  bool Take(const BlockAnalysis& a, uint32_t j, BlockKind& kind) {
    if (budget_ <= 0) return false;
    if (a.skip[j] == 0) {
      kind = BlockKind::kSkip;
      return true;
    }
    if (a.solid[j] == 0) {
      if (--cS_ != 0) return false;
      budget_ -= 1;
      --nS_;
      cS_ = sS_;
      kind = BlockKind::kSolid;
      return true;
    }
    if (a.two[j] == 0) {
      if (nS_ > 0 || --cM_ != 0) return false;
      budget_ -= 4;
      --nM_;
      cM_ = sM_;
      kind = BlockKind::kTwoColour;
      return true;
    }
    if (nS_ > 0 || nM_ > 0 || --cF_ != 0) return false;
    budget_ -= 16;
    cF_ = sF_;
    kind = BlockKind::kFull;
    return true;
  }

 private:
  int64_t budget_;
  int64_t nS_ = 0, nM_ = 0, nF_ = 0;  // exact blocks left of each kind
  int64_t sS_ = 1, sM_ = 1, sF_ = 1;  // step
  int64_t cS_ = 1, cM_ = 1, cF_ = 1;  // countdown
};

}  // namespace

void ClassifyBlocks(BlockAnalysis& a, uint32_t threshold, int64_t leftover, uint32_t* words) {
  a.SaveSource();
  const uint32_t n = a.blockCount();
  ExactBlocks exact(a, leftover);
  for (uint32_t j = 0; j < n; ++j) {
    BlockKind kind = BlockKind::kSkip;
    if (!exact.Take(a, j, kind)) kind = NormalKind(a.skip[j], a.solid[j], a.two[j], threshold);
    ShowBlock(a, j, kind, words);
  }
}

void ShowBlock(BlockAnalysis& a, uint32_t j, BlockKind kind, uint32_t* words) {
  uint8_t* block = a.reconstruction() + size_t{j} * 16;
  const uint8_t* source = a.current() + size_t{j} * 16;
  switch (kind) {
    case BlockKind::kSkip:
      words[j] = kWordSkip;
      break;
    case BlockKind::kSolid:
      words[j] = kWordSolid + a.solidColour[j];
      std::memset(block, a.solidColour[j], 16);
      break;
    case BlockKind::kTwoColour: {
      const uint32_t d = a.descriptor[j];
      words[j] = d;
      if ((d & 0xFFFF) == 0) {
        // A pattern of 0 is coded as a full block (the run former takes
        // words with low half 0 as full), so the decoder shows the pixels.
        std::memcpy(block, source, 16);
      } else {
        for (int k = 0; k < 16; ++k) block[k] = static_cast<uint8_t>((d >> k & 1) ? d >> 24 : d >> 16);
      }
      break;
    }
    case BlockKind::kFull:
      words[j] = kWordFull;
      std::memcpy(block, source, 16);
      break;
  }
}

}  // namespace zanthc
