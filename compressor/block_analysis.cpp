/*
 * Turns frame pixels into 16-byte blocks and prices each block's skip, solid and two-colour kinds
 * in picture error. ComputeCosts runs four steps in order: skip costs with a per-block state, a
 * serial search for identical earlier blocks, parallel fits with twins copying their source's fit,
 * and, on non-key frames, lowering a skip cost to that of a kind the shown block already matches.
 * The cost vectors, previous_ and reconstruction_ persist across frames, so Gather and SetPalette
 * must come before ComputeCosts. ApplyNextFrameRule and MakeKeyFrame then override costs with
 * kCostForced.
 */
#include "compressor/block_analysis.h"

#include <cstring>

#include "compressor/parallel.h"

namespace zanthc {

namespace {

// Per-block state: kDone has skip cost 0 and needs no fit, kKeep leaves the earlier fit's fields
// as they are, and kNeedFit is fitted this frame.
enum : uint8_t { kDone = 0, kKeep = 1, kNeedFit = 2 };

// Compares the 16 bytes as two 64-bit words; memcpy lets the blocks sit at any alignment.
bool SameBlock(const uint8_t* a, const uint8_t* b) {
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a, 8);
  std::memcpy(&a1, a + 8, 8);
  std::memcpy(&b0, b, 8);
  std::memcpy(&b1, b + 8, 8);
  return a0 == b0 && a1 == b1;
}

// Mixes both 8-byte halves and keeps the top 16 bits, so the hash indexes the 65536 entries of
// bucket_ directly.
uint16_t BlockHash(const uint8_t* block) {
  uint64_t a, b;
  std::memcpy(&a, block, 8);
  std::memcpy(&b, block + 8, 8);
  const uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full);
  return static_cast<uint16_t>(h >> 48);
}

}  // namespace

// Pixel row r of block row by starts at (by*4+r)*rowStep; block bx's four bytes land at bx*16 +
// r*4, so row 2 of block 1 fills bytes 24..27.
void GatherBlocks(const uint8_t* pixels, const FrameLayout& layout, uint8_t* blocks) {
  const uint32_t perRow = layout.blocksPerRow();
  const uint32_t rows = static_cast<uint32_t>(layout.codedHeight / 4);
  for (uint32_t by = 0; by < rows; ++by)
    for (int r = 0; r < 4; ++r) {
      const uint8_t* src = pixels + (size_t{by} * 4 + r) * static_cast<size_t>(layout.rowStep);
      uint8_t* dst = blocks + size_t{by} * perRow * 16 + r * 4;
      for (uint32_t bx = 0; bx < perRow; ++bx) std::memcpy(dst + size_t{bx} * 16, src + size_t{bx} * 4, 4);
    }
}

// Output rows are codedWidth apart rather than rowStep, so the raster comes out packed.
void ScatterBlocks(const uint8_t* blocks, const FrameLayout& layout, uint8_t* raster) {
  const uint32_t perRow = layout.blocksPerRow();
  const uint32_t rows = static_cast<uint32_t>(layout.codedHeight / 4);
  for (uint32_t by = 0; by < rows; ++by)
    for (int r = 0; r < 4; ++r) {
      uint8_t* dst = raster + (size_t{by} * 4 + r) * static_cast<size_t>(layout.codedWidth);
      const uint8_t* src = blocks + size_t{by} * perRow * 16 + r * 4;
      for (uint32_t bx = 0; bx < perRow; ++bx) std::memcpy(dst + size_t{bx} * 4, src + size_t{bx} * 16, 4);
    }
}

BlockAnalysis::BlockAnalysis(const FrameLayout& layout, int threads, BestColourFn best)
    : layout_(layout), count_(layout.blockCount()), threads_(threads), best_(best) {
  skip.assign(count_, kCostNone);
  solid.assign(count_, kCostNone);
  two.assign(count_, kCostNone);
  descriptor.assign(count_, 0);
  solidColour.assign(count_, 0);
  current_.assign(size_t{count_} * 16, 0);
  previous_.assign(size_t{count_} * 16, 0);
  reconstruction_.assign(size_t{count_} * 16, 0);
  state_.assign(count_, kDone);
  copySource_.assign(count_, -1);
  hash_.assign(count_, 0);
  bucket_.assign(65536, 0);
}

// The old descriptor is passed in because FitBlock does not write it for a one-value block, which
// then keeps its earlier descriptor.
void BlockAnalysis::Fit(uint32_t j, PaletteRange range) {
  BlockFit fit;
  fit.descriptor = descriptor[j];
  FitBlock(&current_[size_t{j} * 16], table_, range, best_, fit);
  solid[j] = fit.solidCost;
  solidColour[j] = fit.solidColour;
  two[j] = fit.twoCost;
  descriptor[j] = fit.descriptor;
}

void BlockAnalysis::CopyFit(uint32_t from, uint32_t to) {
  solid[to] = solid[from];
  solidColour[to] = solidColour[from];
  two[to] = two[from];
  descriptor[to] = descriptor[from];
}

// The order matters: FindTwins reads skip and state_, FitChangedBlocks reads copySource_, and
// PriceShownBlocks reads the fits. Key frames have no skip cost to lower.
void BlockAnalysis::ComputeCosts(bool keyFrame, bool paletteChanged, PaletteRange range) {
  ComputeSkipCosts(keyFrame, paletteChanged, range);
  FindTwins();
  FitChangedBlocks(range);
  if (keyFrame) return;
  PriceShownBlocks();
}

void BlockAnalysis::ComputeSkipCosts(bool keyFrame, bool paletteChanged, PaletteRange range) {
  const uint32_t rangeEnd = static_cast<uint32_t>(range.first + range.count);
  const uint32_t rangeFirst = static_cast<uint32_t>(range.first);
  // Skip costs depend on each block alone.
  ParallelFor(count_, threads_, [&](uint32_t begin, uint32_t end) {
    for (uint32_t j = begin; j < end; ++j) {
      const uint8_t* cur = &current_[size_t{j} * 16];
      const uint8_t* shown = &reconstruction_[size_t{j} * 16];
      copySource_[j] = -1;
      if (keyFrame) {
        skip[j] = kCostNone;
        state_[j] = kNeedFit;
        continue;
      }
      bool outside = false;
      for (int k = 0; k < 16; ++k) outside |= shown[k] < rangeFirst || shown[k] >= rangeEnd;
      if (outside) {
        skip[j] = kCostNoSkip;
        state_[j] = kNeedFit;
        continue;
      }
      uint32_t cost = 0;
      // Identical blocks leave the cost at 0 without summing the table.
      if (!SameBlock(cur, shown))
        for (int k = 0; k < 16; ++k) cost += table_(shown[k], cur[k]);
      skip[j] = cost;
      // A block already shown exactly needs no other kind priced.
      if (cost == 0) {
        solid[j] = kCostNone;
        two[j] = kCostNone;
        state_[j] = kDone;
      } else if (!paletteChanged && SameBlock(cur, &previous_[size_t{j} * 16])) {
        state_[j] = kKeep;
      } else {
        state_[j] = kNeedFit;
      }
    }
  });
}

void BlockAnalysis::FindTwins() {
  // Which block is found depends only on the skip costs, so the search runs
  // in order here and the fits themselves may run in parallel.
  const uint32_t window = layout_.blocksPerRow();
  // Most blocks have no twin; a count per hash of the candidates (skip cost
  // not 0) lets those skip the scan, which still picks the first twin.
  ParallelFor(count_, threads_, [&](uint32_t begin, uint32_t end) {
    for (uint32_t j = begin; j < end; ++j) hash_[j] = BlockHash(&current_[size_t{j} * 16]);
  });
  std::fill(bucket_.begin(), bucket_.end(), 0);
  for (uint32_t j = 0; j < count_; ++j)
    if (skip[j] != 0) ++bucket_[hash_[j]];
  for (uint32_t j = 0; j < count_; ++j) {
    if (state_[j] != kNeedFit) continue;
    // The block counts itself when its skip cost is not 0; a bucket of 1 with its own skip 5 means
    // no other candidate, so the scan is skipped.
    if (bucket_[hash_[j]] <= (skip[j] != 0 ? 1u : 0u)) continue;
    const uint8_t* cur = &current_[size_t{j} * 16];
    // Scans at most one row's worth of earlier blocks and takes the first match, following a
    // copier back to its own source so copySource_ never names a block that copies.
    for (uint32_t k = j > window ? j - window : 0; k < j; ++k) {
      if (skip[k] == 0 || hash_[k] != hash_[j] || !SameBlock(cur, &current_[size_t{k} * 16])) continue;
      copySource_[j] = copySource_[k] >= 0 ? copySource_[k] : static_cast<int32_t>(k);
      break;
    }
  }
}

void BlockAnalysis::FitChangedBlocks(PaletteRange range) {
  ParallelFor(count_, threads_, [&](uint32_t begin, uint32_t end) {
    for (uint32_t j = begin; j < end; ++j)
      if (state_[j] == kNeedFit && copySource_[j] < 0) Fit(j, range);
  });
  // Copies run serially after every fit has finished, so each source is already fitted.
  for (uint32_t j = 0; j < count_; ++j)
    if (state_[j] == kNeedFit && copySource_[j] >= 0) CopyFit(static_cast<uint32_t>(copySource_[j]), j);
}

void BlockAnalysis::PriceShownBlocks() {
  ParallelFor(count_, threads_, [&](uint32_t begin, uint32_t end) {
    for (uint32_t j = begin; j < end; ++j) {
      // Blocks shown exactly, or that may not be skipped, keep their skip cost.
      if (skip[j] == 0 || skip[j] == kCostNoSkip) continue;
      const uint8_t* shown = &reconstruction_[size_t{j} * 16];
      if (solid[j] != kCostNone) {
        bool same = true;
        for (int k = 0; k < 16; ++k) same &= shown[k] == solidColour[j];
        if (same) skip[j] = solid[j];
      }
      if (two[j] != kCostNone) {
        const uint32_t d = descriptor[j];
        bool same = true;
        // Bit k of the pattern picks bits 24..31, otherwise bits 16..23: with 0x05030001, pixel 0
        // is colour 5 and the rest colour 3. If both kinds match, this later assignment leaves the
        // two-colour cost.
        for (int k = 0; k < 16; ++k) same &= shown[k] == ((d >> k & 1) ? d >> 24 : d >> 16 & 0xFF);
        if (same) skip[j] = two[j];
      }
    }
  });
}

void BlockAnalysis::ApplyNextFrameRule(const uint8_t* nextPixels) {
  std::vector<uint8_t> next(size_t{count_} * 16);
  GatherBlocks(nextPixels, layout_, next.data());
  for (uint32_t j = 0; j < count_; ++j) {
    if (!SameBlock(&current_[size_t{j} * 16], &next[size_t{j} * 16])) continue;
    // Costs of 0 stay 0; only blocks the next frame repeats byte for byte are touched.
    if (skip[j] != 0) skip[j] = kCostForced;
    if (solid[j] != 0) solid[j] = kCostForced;
    if (two[j] != 0) two[j] = kCostForced;
  }
}

void BlockAnalysis::MakeKeyFrame(PaletteRange range) {
  ParallelFor(count_, threads_, [&](uint32_t begin, uint32_t end) {
    for (uint32_t j = begin; j < end; ++j)
      if (skip[j] == 0) Fit(j, range);
  });
  for (uint32_t j = 0; j < count_; ++j) skip[j] = kCostForced;
}

}  // namespace zanthc
