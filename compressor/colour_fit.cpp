#include "compressor/colour_fit.h"

#include <algorithm>
#include <cstdlib>

namespace zanthc {

uint8_t BestColourScalar(const uint8_t* values, const uint8_t* counts, int size, const DistanceTable& table,
                         PaletteRange range, uint32_t* cost) {
  if (size == 0) {
    *cost = 0;
    return static_cast<uint8_t>(range.first);
  }
  uint32_t best = kCostNone;
  int bestIndex = range.first;
  const int end = range.first + range.count;
  for (int p = range.first; p < end; ++p) {
    uint32_t sum = 0;
    int k = 0;
    // A candidate is dropped as soon as it cannot beat the best one.
    for (; k < size; ++k) {
      sum += counts[k] * table(values[k], static_cast<uint8_t>(p));
      if (sum >= best) break;
    }
    if (k < size) continue;
    best = sum;
    bestIndex = p;
    if (best == 0) break;
  }
  *cost = best;
  return static_cast<uint8_t>(bestIndex);
}

BestColourFn ChooseBestColour(bool forceScalar) {
  if (forceScalar || std::getenv("ZANTHC_SCALAR")) return BestColourScalar;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? BestColourAvx2 : BestColourScalar;
}

uint32_t FitPattern(const uint8_t* pixels, const DistanceTable& table, uint8_t x, uint8_t y, uint32_t* descriptor) {
  uint32_t pattern = 0, error = 0;
  for (int k = 0; k < 16; ++k) {
    const uint32_t dx = table(x, pixels[k]);
    const uint32_t dy = table(y, pixels[k]);
    if (dx < dy) {
      error += dx;
    } else {
      pattern |= 1u << k;
      error += dy;
    }
  }
  if (pattern & 0x8000) {
    const uint8_t t = x;
    x = y;
    y = t;
    pattern ^= 0xFFFF;
  }
  *descriptor = uint32_t{y} << 24 | uint32_t{x} << 16 | pattern;
  return error;
}

namespace {

struct Group {
  uint8_t values[16];
  uint8_t counts[16];
  int size = 0;
  void Add(uint8_t v, uint8_t c) {
    values[size] = v;
    counts[size] = c;
    ++size;
  }
  bool SameAs(const Group& o) const {
    if (size != o.size) return false;
    for (int i = 0; i < size; ++i)
      if (values[i] != o.values[i]) return false;
    return true;
  }
};

// Distinct values in order of first appearance, with their counts.
Group DistinctValues(const uint8_t* pixels) {
  // A stamp per value marks the values seen in this block, so the list is
  // made in one pass without clearing a table per block.
  thread_local uint32_t stamp[256] = {};
  thread_local uint8_t slot[256];
  thread_local uint32_t generation = 0;
  if (++generation == 0) {
    std::fill(stamp, stamp + 256, 0u);
    generation = 1;
  }
  Group all;
  for (int k = 0; k < 16; ++k) {
    const uint8_t v = pixels[k];
    if (stamp[v] != generation) {
      stamp[v] = generation;
      slot[v] = static_cast<uint8_t>(all.size);
      all.Add(v, 1);
    } else {
      ++all.counts[slot[v]];
    }
  }
  return all;
}

// The seeds of a split: the two values farthest apart (the first such pair
// in order), as the brighter and the darker.
void FarthestPair(const Group& all, const DistanceTable& table, uint8_t& bright, uint8_t& dark) {
  int64_t farthest = -1;
  int si = 1, sj = 0;
  for (int i = 1; i < all.size; ++i)
    for (int j = 0; j < i; ++j) {
      const uint32_t d = table(all.values[i], all.values[j]);
      if (d > farthest) {
        farthest = d;
        si = i;
        sj = j;
      }
    }
  bright = table.Brightness(all.values[sj]) > table.Brightness(all.values[si]) ? all.values[sj] : all.values[si];
  dark = bright == all.values[si] ? all.values[sj] : all.values[si];
}

// The two colours of a block of more than two values: the values are split
// two ways, by the nearer seed and by brightness against the mean, each half
// gets its best colour, and the split with the smaller error wins (the seed
// split on ties).
void ChooseTwoColours(const Group& all, const DistanceTable& table, PaletteRange range, BestColourFn best,
                      uint8_t& x, uint8_t& y) {
  uint8_t bright = 0, dark = 0;
  FarthestPair(all, table, bright, dark);
  Group a0, a1, b0, b1;
  uint32_t brightnessSum = 0;
  for (int i = 0; i < all.size; ++i) brightnessSum += all.counts[i] * table.Brightness(all.values[i]);
  for (int i = 0; i < all.size; ++i) {
    const uint8_t u = all.values[i], c = all.counts[i];
    if (c * table(u, dark) <= c * table(u, bright))
      a0.Add(u, c);
    else
      a1.Add(u, c);
    if (16 * table.Brightness(u) <= brightnessSum)
      b0.Add(u, c);
    else
      b1.Add(u, c);
  }
  uint32_t c0 = 0, c1 = 0;
  const uint8_t colourA0 = best(a0.values, a0.counts, a0.size, table, range, &c0);
  const uint8_t colourA1 = best(a1.values, a1.counts, a1.size, table, range, &c1);
  x = colourA0;
  y = colourA1;
  if (b0.SameAs(a0)) return;
  uint32_t d0 = 0, d1 = 0;
  const uint8_t colourB0 = best(b0.values, b0.counts, b0.size, table, range, &d0);
  if (d0 > c0 + c1) return;
  const uint8_t colourB1 = best(b1.values, b1.counts, b1.size, table, range, &d1);
  if (d0 + d1 < c0 + c1) {
    x = colourB0;
    y = colourB1;
  }
}

}  // namespace

void FitBlock(const uint8_t* pixels, const DistanceTable& table, PaletteRange range, BestColourFn best,
              BlockFit& fit) {
  const Group all = DistinctValues(pixels);
  if (all.size == 1) {
    fit.solidCost = 0;
    fit.solidColour = all.values[0];
    fit.twoCost = kCostNone;
    return;
  }
  fit.solidColour = best(all.values, all.counts, all.size, table, range, &fit.solidCost);
  uint8_t x = all.values[0], y = all.values[1];
  if (all.size > 2) ChooseTwoColours(all, table, range, best, x, y);
  fit.twoCost = FitPattern(pixels, table, x, y, &fit.descriptor);
}

}  // namespace zanthc
