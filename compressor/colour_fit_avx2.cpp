// The best-colour search with AVX2: the sums of eight candidate colours at a
// time, all candidates in full (no early stop), then the first smallest sum.
// Same results as the scalar search, which stops candidates early only when
// they can no longer win.
#include <immintrin.h>

#include "compressor/colour_fit.h"

namespace zanthc {

uint8_t BestColourAvx2(const uint8_t* values, const uint8_t* counts, int size, const DistanceTable& table,
                       PaletteRange range, uint32_t* cost) {
  if (size == 0 || range.count < 8) return BestColourScalar(values, counts, size, table, range, cost);
  alignas(32) uint32_t sums[256 + 8];
  const int first = range.first, end = range.first + range.count;
  const int vectorEnd = first + (range.count & ~7);
  __m256i least = _mm256_set1_epi32(kCostNone);
  for (int p = first; p < vectorEnd; p += 8) {
    __m256i acc = _mm256_setzero_si256();
    for (int k = 0; k < size; ++k) {
      const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.Row(values[k]) + p));
      acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(row, _mm256_set1_epi32(counts[k])));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums + (p - first)), acc);
    least = _mm256_min_epu32(least, acc);
  }
  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), least);
  uint32_t best = kCostNone;
  for (uint32_t v : lanes) best = v < best ? v : best;
  int bestIndex = -1;
  for (int p = first; p < vectorEnd; p += 8) {
    const __m256i eq = _mm256_cmpeq_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(sums + (p - first))),
                                          _mm256_set1_epi32(best));
    const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(eq));
    if (mask) {
      bestIndex = p + __builtin_ctz(mask);
      break;
    }
  }
  // The last few candidates, one at a time; only a strictly smaller sum wins.
  for (int p = vectorEnd; p < end; ++p) {
    uint32_t sum = 0;
    for (int k = 0; k < size; ++k) sum += counts[k] * table(values[k], static_cast<uint8_t>(p));
    if (sum < best) {
      best = sum;
      bestIndex = p;
    }
  }
  *cost = best;
  return static_cast<uint8_t>(bestIndex);
}

}  // namespace zanthc
