/*
 * Turns frequency edges into band bounds on coefficient indices, builds the quantiser table and
 * the 29-bit coefficient float, and reads one channel's run-coded coefficients with them.
 * ReadChannelCoefficients expects a layout made by MakeBandLayout for the same n, and switches
 * quantiser as the index crosses each band's start.
 */
#include "decoder/transform_bands.h"

#include <algorithm>
#include <cmath>

namespace zanth::transform {
namespace {

constexpr std::array<uint32_t, kMaxBands> kEdgeHz = {0,    100,  200,  300,  400,  510,  630,  770,   920,
                                                     1080, 1270, 1480, 1720, 2000, 2320, 2700, 3150,  3700,
                                                     4400, 5300, 6400, 7700, 9500, 12000, 15500};

// Run lengths in units of 8 coefficients, chosen by a 4-bit code.
constexpr std::array<uint32_t, 16> kRunEights = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};

}  // namespace

BandLayout MakeBandLayout(uint32_t signalRate, uint32_t n) {
  BandLayout layout;
  // Nyquist is rounded up. count is the first edge at or above it: 22050 Hz with n 1024 gives
  // 11025, half 512 and 23 bands, and the 2000 Hz edge gives bound 92, which is coefficient 184.
  const uint64_t nyquist = (uint64_t{signalRate} + 1) / 2;
  const uint64_t half = n / 2;
  layout.count = kMaxBands;
  for (int i = 0; i < kMaxBands; ++i) {
    if (kEdgeHz[i] >= nyquist) {
      layout.count = i;
      break;
    }
  }
  for (int i = 0; i < layout.count; ++i) {
    // Bound 0 is always 1, so band 0 starts at coefficient 2, where the runs begin.
    layout.bound[i] = std::max<uint32_t>(1, static_cast<uint32_t>(kEdgeHz[i] * half / nyquist));
  }
  layout.bound[layout.count] = static_cast<uint32_t>(half);
  return layout;
}

const std::array<float, 256>& QuantiserTable() {
  // Built once, on first use.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(std::exp(0.15289164787221953823 * i));
    return t;
  }();
  return table;
}

// Exponent 23, mantissa 5 and sign 0 (bits29 = 183) give 5.
float CoefficientFloat(uint32_t bits29) {
  const int exponent = static_cast<int>(bits29 & 31);
  const uint32_t mantissa = (bits29 >> 5) & 0x7FFFFF;
  const float magnitude = std::ldexp(static_cast<float>(mantissa), exponent - 23);
  return (bits29 >> 28) & 1 ? -magnitude : magnitude;
}

bool ReadChannelCoefficients(BitReader& bits, const BandLayout& bands, uint32_t n, float* coef) {
  coef[0] = CoefficientFloat(bits.ReadBits(29));
  coef[1] = CoefficientFloat(bits.ReadBits(29));
  const std::array<float, 256>& table = QuantiserTable();
  std::array<float, kMaxBands> quantiser{};
  for (int k = 0; k < bands.count; ++k) quantiser[k] = table[bits.ReadBits(8)];
  if (bits.overrun()) return false;

  // The band in force moves on by at most one bound per coefficient read, and
  // past every bound below the end of a zero run.
  int nextBand = 0;
  float q = 0.0f;
  uint32_t i = 2;
  while (i < n) {
    // A set flag selects a run of 8 × kRunEights[code] coefficients, otherwise the run is 8.
    uint32_t end = bits.ReadBit() ? i + 8 * kRunEights[bits.ReadBits(4)] : i + 8;
    end = std::min(end, n);
    const int width = static_cast<int>(bits.ReadBits(4));
    // Width 0 zeroes the run. Otherwise each value takes width bits, plus a sign bit when it is
    // nonzero.
    if (width == 0) {
      std::fill(coef + i, coef + end, 0.0f);
      while (nextBand < bands.count && 2 * bands.bound[nextBand] < end) q = quantiser[nextBand++];
    } else {
      for (uint32_t idx = i; idx < end; ++idx) {
        if (nextBand < bands.count && idx >= 2 * bands.bound[nextBand]) q = quantiser[nextBand++];
        const uint32_t v = bits.ReadBits(width);
        if (v == 0) {
          coef[idx] = 0.0f;
        } else {
          const float value = static_cast<float>(v) * q;
          coef[idx] = bits.ReadBit() ? -value : value;
        }
      }
    }
    // Checked once per run; on failure coef is left partly filled.
    if (bits.overrun()) return false;
    i = end;
  }
  return true;
}

}  // namespace zanth::transform
