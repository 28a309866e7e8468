#pragma once
// The coefficient layer of the transform sound codec: the band layout, the
// quantiser table, the 29-bit coefficient float and the run-coded
// coefficients of one channel of one block.

#include <array>
#include <cstdint>

#include "decoder/bit_reader.h"

namespace zanth::transform {

constexpr int kMaxBands = 25;

// Band k covers coefficient indices 2 x bound[k] .. 2 x bound[k + 1]; the
// last bound is n / 2.
struct BandLayout {
  int count = 0;
  std::array<uint32_t, kMaxBands + 1> bound{};
};

// `signalRate` is the sample rate of the transformed signal (the track's rate
// times its channel count when channels are interleaved into one signal).
// Expects signalRate > 0 and n a positive even number.
BandLayout MakeBandLayout(uint32_t signalRate, uint32_t n);

// Entry i = e^(0.15289164787221953823 i), i = 0..255.
const std::array<float, 256>& QuantiserTable();

// Bits 0-4 exponent e, bits 5-27 mantissa m, bit 28 sign: m x 2^(e - 23).
// Every exponent follows the same rule (24..31 scale up by 2 to 256).
float CoefficientFloat(uint32_t bits29);

// Reads one channel's coefficients coef[0 .. n-1]: two coefficient floats,
// the band quantisers, then runs of quantised values. Returns false when the
// data ran out (the reader's overrun flag); coef is then only partly filled.
[[nodiscard]] bool ReadChannelCoefficients(BitReader& bits, const BandLayout& bands, uint32_t n, float* coef);

}  // namespace zanth::transform
