/*
 * SetPalette fills a table of squared RGB distances between every pair of palette entries. Prepare
 * uses it, with the block analysis and a BitModel, to price each block in every kind it may take:
 * its distortion, its own bits, and the bits of a run piece starting there. Solve is a dynamic
 * program over the blocks at one lambda: per kind it keeps the least cost so far and a back
 * pointer, then walks back into kinds_ and prices the result piece by piece. ForBudget and
 * ForDistortion bisect log lambda and end on a Solve of the lambda they return, so Apply codes
 * that choice.
 */
#include "compressor/rdo.h"

#include <cmath>
#include <limits>

#include "compressor/rate_control.h"
#include "compressor/runs.h"

namespace zanthc {

namespace {

// Kind values serve as subscripts of the candidate arrays and as bit positions in allowed.
constexpr int kTwo = static_cast<int>(BlockKind::kTwoColour);
constexpr int kFull = static_cast<int>(BlockKind::kFull);
constexpr int kSkip = static_cast<int>(BlockKind::kSkip);
constexpr int kSolid = static_cast<int>(BlockKind::kSolid);

// Lambda runs from "every block exact unless free" to "nothing but the
// cheapest kind"; the search halves its logarithm.
constexpr double kLambdaLow = 1e-3, kLambdaHigh = 1e9;
// The log range is ln(1e12), about 27.6; 26 halvings narrow it to about 4e-7.
constexpr int kSearchSteps = 26;

// A cost of kCostForced or more marks a kind the analysis rules out.
bool Usable(uint32_t cost) { return cost < kCostForced; }

}  // namespace

RdoChooser::RdoChooser(uint32_t blockCount)
    : squared_(65536, 0), blocks_(blockCount), back_(size_t{blockCount} * 4, 0), kinds_(blockCount, kFull) {}

void RdoChooser::SetPalette(const uint8_t* palette) {
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) {
      const int dr = palette[3 * i] - palette[3 * j], dg = palette[3 * i + 1] - palette[3 * j + 1],
                db = palette[3 * i + 2] - palette[3 * j + 2];
      squared_[size_t(i) << 8 | j] = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
    }
}

uint32_t RdoChooser::Distortion(const uint8_t* shown, const uint8_t* source) const {
  uint32_t sum = 0;
  // At most 3 x 255 x 255 = 195075 per pixel, so 16 pixels stay under 3.2 million.
  for (int k = 0; k < 16; ++k) sum += squared_[size_t{shown[k]} << 8 | source[k]];
  return sum;
}

void RdoChooser::Prepare(const BlockAnalysis& a, const BitModel& model) {
  const uint32_t n = a.blockCount();
  for (uint32_t j = 0; j < n; ++j) {
    Candidate& c = blocks_[j];
    const uint8_t* source = a.current() + size_t{j} * 16;
    // Full is always allowed and shows the source exactly, so its distortion is 0.
    c.allowed = 1u << kFull;
    c.distortion[kFull] = 0;
    c.bits[kFull] = model.FullBits(source);
    c.start[kFull] = model.RunStartBits(kFull, 0);
    c.colour = a.solidColour[j];
    // Skip and solid blocks add no bits of their own; they pay only through run pieces.
    c.bits[kSkip] = c.bits[kSolid] = 0;
    c.start[kSkip] = model.RunStartBits(kSkip, 0);
    c.start[kSolid] = model.RunStartBits(kSolid, c.colour);
    c.start[kTwo] = model.RunStartBits(kTwo, 0);
    if (Usable(a.skip[j])) {
      c.allowed |= 1u << kSkip;
      c.distortion[kSkip] = a.skip[j] == 0 ? 0 : Distortion(a.reconstruction() + size_t{j} * 16, source);
    }
    if (Usable(a.solid[j])) {
      c.allowed |= 1u << kSolid;
      uint8_t block[16];
      std::fill(block, block + 16, c.colour);
      c.distortion[kSolid] = Distortion(block, source);
    }
    const uint32_t d = a.descriptor[j];
    // A pattern of 0 would be coded as a full block; one colour says the same.
    if (Usable(a.two[j]) && (d & 0xFFFF) != 0) {
      c.allowed |= 1u << kTwo;
      uint8_t block[16];
      // A set pattern bit k picks the colour in bits 24-31, a clear one the colour in bits 16-23;
      // with d = 0x05030001, pixel 0 gets 5 and the rest get 3.
      for (int k = 0; k < 16; ++k) block[k] = static_cast<uint8_t>((d >> k & 1) ? d >> 24 : d >> 16);
      c.distortion[kTwo] = Distortion(block, source);
      c.bits[kTwo] = model.TwoColourBits(d);
    }
  }
}

RdoChooser::Choice RdoChooser::Solve(double lambda) {
  const uint32_t n = static_cast<uint32_t>(blocks_.size());
  constexpr double kNone = std::numeric_limits<double>::infinity();
  double cost[4] = {kNone, kNone, kNone, kNone};
  for (uint32_t j = 0; j < n; ++j) {
    const Candidate& c = blocks_[j];
    double next[4] = {kNone, kNone, kNone, kNone};
    for (int k = 0; k < 4; ++k) {
      if (!(c.allowed >> k & 1)) continue;
      const double own = c.distortion[k] + lambda * c.bits[k];
      const double fresh = lambda * c.start[k];
      double best = kNone;
      uint8_t from = static_cast<uint8_t>(k);
      if (j == 0) {
        best = fresh;
      } else {
        for (int p = 0; p < 4; ++p) {
          if (cost[p] == kNone) continue;
          // A block continues the previous block's run only in the same kind, and for solid only
          // in the same colour; anything else pays a fresh start. Ties keep the lower previous
          // kind.
          const bool extends = p == k && (k != kSolid || blocks_[j - 1].colour == c.colour);
          const double total = cost[p] + (extends ? 0 : fresh);
          if (total < best) {
            best = total;
            from = static_cast<uint8_t>(p);
          }
        }
      }
      next[k] = best + own;
      back_[size_t{j} * 4 + k] = from;
    }
    std::copy(next, next + 4, cost);
  }
  int k = 0;
  for (int p = 1; p < 4; ++p)
    if (cost[p] < cost[k]) k = p;
  for (uint32_t j = n; j-- > 0;) {
    kinds_[j] = static_cast<uint8_t>(k);
    k = back_[size_t{j} * 4 + k];
  }

  // What the choice costs as the writer cuts it into runs and pieces.
  Choice choice;
  choice.lambda = lambda;
  double bits = 0;
  uint32_t j = 0;
  while (j < n) {
    const int kind = kinds_[j];
    uint32_t e = j;
    while (e < n && kinds_[e] == kind && (kind != kSolid || blocks_[e].colour == blocks_[j].colour)) {
      const Candidate& c = blocks_[e];
      bits += c.bits[kind];
      choice.distortion += c.distortion[kind];
      if (kind != kSkip) ++choice.changed;
      ++e;
    }
    // Each piece of the run pays its first block's start bits: a run of 70 blocks is cut 59 + 11,
    // two pieces, where the search above charged one start.
    bits += double(PieceCount(e - j)) * blocks_[j].start[kind];
    j = e;
  }
  choice.bits = static_cast<uint64_t>(std::ceil(bits));
  return choice;
}

RdoChooser::Choice RdoChooser::ForBudget(uint64_t budgetBits) {
  const Choice low = Solve(kLambdaLow);
  // Even the smallest lambda fits, so the least-distortion choice is taken.
  if (low.bits <= budgetBits) return low;
  const Choice high = Solve(kLambdaHigh);
  if (high.bits > budgetBits) return high;
  double lo = std::log(kLambdaLow), hi = std::log(kLambdaHigh);
  // hi always holds a lambda whose choice fits and lo one whose choice does not, so the final
  // Solve at hi fits.
  for (int i = 0; i < kSearchSteps; ++i) {
    const double mid = (lo + hi) / 2;
    if (Solve(std::exp(mid)).bits <= budgetBits)
      hi = mid;
    else
      lo = mid;
  }
  return Solve(std::exp(hi));
}

RdoChooser::Choice RdoChooser::ForDistortion(uint64_t distortion) {
  const Choice high = Solve(kLambdaHigh);
  if (high.distortion <= distortion) return high;
  const Choice low = Solve(kLambdaLow);
  if (low.distortion > distortion) return low;
  double lo = std::log(kLambdaLow), hi = std::log(kLambdaHigh);
  // Mirrored: lo stays within the distortion and hi exceeds it, so the result is the largest
  // lambda tried that stays within.
  for (int i = 0; i < kSearchSteps; ++i) {
    const double mid = (lo + hi) / 2;
    if (Solve(std::exp(mid)).distortion <= distortion)
      lo = mid;
    else
      hi = mid;
  }
  return Solve(std::exp(lo));
}

// Reads blocks_ from Prepare, so this analysis must have been prepared; full blocks, disallowed
// kinds and zero-pattern two-colour blocks add nothing.
uint64_t RdoChooser::ClassicDistortion(const BlockAnalysis& a, uint32_t threshold) const {
  uint64_t total = 0;
  for (uint32_t j = 0; j < a.blockCount(); ++j) {
    const int kind = static_cast<int>(NormalKind(a.skip[j], a.solid[j], a.two[j], threshold));
    if (kind == kTwo && (a.descriptor[j] & 0xFFFF) == 0) continue;  // coded as a full block
    if (kind != kFull && (blocks_[j].allowed >> kind & 1)) total += blocks_[j].distortion[kind];
  }
  return total;
}

// Codes kinds_ from the most recent Solve.
void RdoChooser::Apply(BlockAnalysis& a, uint32_t* words) const {
  a.SaveSource();
  for (uint32_t j = 0; j < a.blockCount(); ++j) ShowBlock(a, j, static_cast<BlockKind>(kinds_[j]), words);
}

}  // namespace zanthc
