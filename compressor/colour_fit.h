#pragma once
// The colour fit of one 4x4 block: the best single colour (solid block) and
// the best two colours with a 16-bit pattern (two-colour block), each with its
// error, the sum over the 16 pixels of the palette distance between the pixel
// and the colour that shows it.
//
// Colours are chosen inside the palette range the reader leaves to the
// compressor. The results are exactly defined (ties, seeds, partitions), so
// that a file does not depend on how fast the fit was computed.

#include <cstdint>

#include "compressor/distance_table.h"

namespace zanthc {

// Cost markers: larger than any real cost (at most 16 x 44200).
inline constexpr uint32_t kCostNone = 0x0FFFFFFF;    // not possible, or not worked out
inline constexpr uint32_t kCostNoSkip = 0x0FFFFFFE;  // skip impossible: the shown block uses colours outside the range
inline constexpr uint32_t kCostForced = 0x00FFFFFF;  // no threshold accepts the kind

struct PaletteRange {
  int first = 0;
  int count = 256;
};

// The best colour for a group of distinct pixel values with their counts:
// the palette index p of the range with the least sum of count x distance,
// the lowest index on ties. An empty group costs 0 and gives range.first.
// `cost` receives the sum. Kernels return exactly the same results.
using BestColourFn = uint8_t (*)(const uint8_t* values, const uint8_t* counts, int size, const DistanceTable& table,
                                 PaletteRange range, uint32_t* cost);
uint8_t BestColourScalar(const uint8_t* values, const uint8_t* counts, int size, const DistanceTable& table,
                         PaletteRange range, uint32_t* cost);
uint8_t BestColourAvx2(const uint8_t* values, const uint8_t* counts, int size, const DistanceTable& table,
                       PaletteRange range, uint32_t* cost);
// The kernel for this processor (the AVX2 one when present), or the scalar
// one when `forceScalar` or the environment variable ZANTHC_SCALAR is set.
BestColourFn ChooseBestColour(bool forceScalar = false);

// The results of a fit.
struct BlockFit {
  uint32_t solidCost = kCostNone;
  uint8_t solidColour = 0;
  uint32_t twoCost = kCostNone;
  // Bits 24-31 the colour of pattern bits 1, bits 16-23 that of bits 0, bits
  // 0-15 the pattern (bit k for pixel k, row by row); bit 15 is always 0.
  uint32_t descriptor = 0;
};

// Fits a block of 16 pixels (four rows of four). A block of one value gets
// solid cost 0, that value as its colour and no two-colour fit (the
// descriptor is left as it was).
void FitBlock(const uint8_t* pixels, const DistanceTable& table, PaletteRange range, BestColourFn best,
              BlockFit& fit);

// The two-colour pattern for the pair (x, y): pixels nearer x (strictly) get
// bit 0. When bit 15 comes out 1 the colours change places and the bits are
// inverted. Returns the error; `descriptor` receives the packed result.
uint32_t FitPattern(const uint8_t* pixels, const DistanceTable& table, uint8_t x, uint8_t y, uint32_t* descriptor);

}  // namespace zanthc
