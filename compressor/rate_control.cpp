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

void ClassifyBlocks(BlockAnalysis& a, uint32_t threshold, int64_t leftover, uint32_t* words) {
  a.SaveSource();
  const uint32_t n = a.blockCount();
  int64_t budget = leftover;
  int64_t nS = 0, nM = 0, nF = 0;
  int64_t sS = 1, sM = 1, sF = 1, cS = 1, cM = 1, cF = 1;
  if (budget > 0) {
    for (uint32_t j = 0; j < n; ++j) {
      if (a.skip[j] == 0) continue;
      if (a.solid[j] == 0)
        ++nS;
      else if (a.two[j] == 0)
        ++nM;
      else
        ++nF;
    }
    // Exact blocks are spread evenly over the frame: one-colour ones first,
    // then exact two-colour ones, then full ones.
    if (budget <= nS)
      sS = nS / budget - 1;
    else if (budget <= nS + 4 * nM)
      sM = nM / ((budget - nS) / 4 + 1) - 1;
    else if (budget < nS + 4 * nM + 16 * nF)
      sF = nF / ((budget - nS - 4 * nM) / 16 + 1) - 1;
    sS = std::max<int64_t>(sS, 1);
    sM = std::max<int64_t>(sM, 1);
    sF = std::max<int64_t>(sF, 1);
  }

  for (uint32_t j = 0; j < n; ++j) {
    bool decided = false;
    BlockKind kind = BlockKind::kSkip;
    if (budget > 0) {
      decided = true;
      if (a.skip[j] == 0) {
        kind = BlockKind::kSkip;
      } else if (a.solid[j] == 0) {
        decided = false;
        if (--cS == 0) {
          budget -= 1;
          --nS;
          cS = sS;
          kind = BlockKind::kSolid;
          decided = true;
        }
      } else if (a.two[j] == 0) {
        decided = false;
        if (nS <= 0 && --cM == 0) {
          budget -= 4;
          --nM;
          cM = sM;
          kind = BlockKind::kTwoColour;
          decided = true;
        }
      } else {
        decided = false;
        if (nS <= 0 && nM <= 0 && --cF == 0) {
          budget -= 16;
          cF = sF;
          kind = BlockKind::kFull;
          decided = true;
        }
      }
    }
    if (!decided) kind = NormalKind(a.skip[j], a.solid[j], a.two[j], threshold);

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
