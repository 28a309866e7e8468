// The best-colour search with AVX2: the sums of sixteen candidate colours at
// a time, all candidates in full (no early stop), then the first smallest
// sum. The sums are taken in units of 100 in 16-bit lanes: a group has at
// most 16 pixels and a distance at most 442 units, so a sum stays below
// 7073. Same results as the scalar search, which stops candidates early only
// when they can no longer win.
#include <immintrin.h>

#include "compressor/colour_fit.h"

namespace zanthc {

uint8_t BestColourAvx2(const uint8_t* values, const uint8_t* counts, int size, const DistanceTable& table,
                       PaletteRange range, uint32_t* cost) {
  if (size == 0 || range.count < 16) return BestColourScalar(values, counts, size, table, range, cost);
  alignas(32) uint16_t sums[256];
  const int first = range.first, end = range.first + range.count;
  const int vectorEnd = first + (range.count & ~15);
  __m256i least = _mm256_set1_epi16(-1);
  for (int p = first; p < vectorEnd; p += 16) {
    __m256i acc = _mm256_setzero_si256();
    for (int k = 0; k < size; ++k) {
      const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.Row16(values[k]) + p));
      acc = _mm256_add_epi16(acc, _mm256_mullo_epi16(row, _mm256_set1_epi16(counts[k])));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums + (p - first)), acc);
    least = _mm256_min_epu16(least, acc);
  }
  // Smallest lane of `least`.
  __m128i half = _mm_min_epu16(_mm256_castsi256_si128(least), _mm256_extracti128_si256(least, 1));
  half = _mm_minpos_epu16(half);
  uint32_t best = static_cast<uint32_t>(_mm_extract_epi16(half, 0));
  int bestIndex = -1;
  const __m256i target = _mm256_set1_epi16(static_cast<int16_t>(best));
  for (int p = first; p < vectorEnd; p += 16) {
    const __m256i eq = _mm256_cmpeq_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(sums + (p - first))), target);
    const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(eq));
    if (mask) {
      bestIndex = p + __builtin_ctz(mask) / 2;
      break;
    }
  }
  // The last few candidates, one at a time; only a strictly smaller sum wins.
  for (int p = vectorEnd; p < end; ++p) {
    uint32_t sum = 0;
    for (int k = 0; k < size; ++k) sum += counts[k] * table.Row16(values[k])[p];
    if (sum < best) {
      best = sum;
      bestIndex = p;
    }
  }
  *cost = best * 100;
  return static_cast<uint8_t>(bestIndex);
}

}  // namespace zanthc
