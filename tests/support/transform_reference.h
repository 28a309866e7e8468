#pragma once
// Test side of the transform sound codec: random blocks, their bit stream,
// and the samples they must give, worked out straight from the codec's
// definitions in double precision.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/test_bits.h"

namespace zanth::test {

struct TransformTrack {
  uint32_t rate;
  uint32_t channels;
  bool cosine;

  uint32_t SamplesPerChannel() const { return rate < 22050 ? 512 : rate < 44100 ? 1024 : 2048; }
  uint32_t N() const { return cosine ? SamplesPerChannel() : SamplesPerChannel() * channels; }
  uint32_t CodedChannels() const { return cosine ? channels : 1; }
  uint32_t BlockValues() const { return SamplesPerChannel() * channels; }
  uint32_t OverlapValues() const { return BlockValues() / 16; }
  uint32_t DeliveredBytes() const { return (BlockValues() - OverlapValues()) * 2; }
  std::vector<uint32_t> Bounds() const {
    static const uint32_t kEdges[25] = {0,    100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270,  1480, 1720,
                                        2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500};
    const uint64_t r = cosine ? rate : uint64_t{rate} * channels;
    const uint64_t h = (r + 1) / 2;
    std::vector<uint32_t> bounds;
    for (uint32_t e : kEdges) {
      if (e >= h) break;
      uint32_t b = static_cast<uint32_t>(e * uint64_t{N() / 2} / h);
      bounds.push_back(b == 0 ? 1 : b);
    }
    bounds.push_back(N() / 2);
    return bounds;
  }
};

// One channel of one block as coded.
struct CodedChannel {
  uint32_t c0Bits = 0, c1Bits = 0;    // 29-bit coefficient floats
  std::vector<uint8_t> quantIndex;    // one per band
  struct Run {
    int lengthCode;                   // -1: 8 coefficients, else 0..15
    int width;                        // 0..15
    std::vector<int32_t> values;      // signed, |v| < 2^width
  };
  std::vector<Run> runs;
};

struct CodedBlock {
  std::vector<CodedChannel> channels;
};

inline double CoefficientValue(uint32_t bits) {
  const double m = (bits >> 5) & 0x7FFFFF;
  const double v = std::ldexp(m, static_cast<int>(bits & 31) - 23);
  return (bits >> 28) & 1 ? -v : v;
}

inline uint32_t RunEnd(uint32_t start, int code, uint32_t n) {
  static const uint32_t kEights[16] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};
  const uint32_t end = start + (code < 0 ? 8 : 8 * kEights[code]);
  return end < n ? end : n;
}

// Random block with coefficients of roughly `level` in size.
inline CodedBlock RandomBlock(const TransformTrack& track, std::mt19937& rng, int quantLow = 30, int quantHigh = 45) {
  CodedBlock block;
  const uint32_t n = track.N();
  const size_t bands = track.Bounds().size() - 1;
  for (uint32_t c = 0; c < track.CodedChannels(); ++c) {
    CodedChannel ch;
    auto smallFloat = [&] {
      // Mantissa of up to 2^20 with exponent 0..23: magnitude below 2^20.
      const uint32_t e = 8 + rng() % 16;
      const uint32_t m = rng() & 0xFFFFF;
      return e | (m << 5) | ((rng() & 1) << 28);
    };
    ch.c0Bits = smallFloat();
    ch.c1Bits = smallFloat();
    for (size_t k = 0; k < bands; ++k) ch.quantIndex.push_back(static_cast<uint8_t>(quantLow + rng() % (quantHigh - quantLow + 1)));
    uint32_t i = 2;
    while (i < n) {
      CodedChannel::Run run;
      run.lengthCode = rng() % 3 == 0 ? -1 : static_cast<int>(rng() % 16);
      run.width = rng() % 4 == 0 ? 0 : static_cast<int>(1 + rng() % 5);
      const uint32_t end = RunEnd(i, run.lengthCode, n);
      if (run.width > 0) {
        for (uint32_t idx = i; idx < end; ++idx) {
          const int32_t limit = (1 << run.width) - 1;
          int32_t v = static_cast<int32_t>(rng() % (limit + 1));
          if (v != 0 && (rng() & 1)) v = -v;
          run.values.push_back(v);
        }
      }
      ch.runs.push_back(run);
      i = end;
    }
    block.channels.push_back(ch);
  }
  return block;
}

// Appends the block's bits, padded to a whole 32-bit word.
inline void WriteBlock(const TransformTrack& track, const CodedBlock& block, BitWriter& out) {
  if (track.cosine) out.Put(2, 2);  // two ignored bits
  for (const CodedChannel& ch : block.channels) {
    out.Put(ch.c0Bits, 29);
    out.Put(ch.c1Bits, 29);
    for (uint8_t q : ch.quantIndex) out.Put(q, 8);
    for (const CodedChannel::Run& run : ch.runs) {
      if (run.lengthCode < 0) {
        out.PutBit(0);
      } else {
        out.PutBit(1);
        out.Put(static_cast<uint32_t>(run.lengthCode), 4);
      }
      out.Put(static_cast<uint32_t>(run.width), 4);
      for (int32_t v : run.values) {
        out.Put(static_cast<uint32_t>(v < 0 ? -v : v), run.width);
        if (v != 0) out.PutBit(v < 0);
      }
    }
  }
  out.AlignWord();
}

// The coefficients of one channel: each value times the quantiser of the band
// holding its index, in single precision like the decoder.
inline std::vector<float> Coefficients(const TransformTrack& track, const CodedChannel& ch) {
  const uint32_t n = track.N();
  const std::vector<uint32_t> bounds = track.Bounds();
  std::vector<float> coef(n, 0.0f);
  coef[0] = static_cast<float>(CoefficientValue(ch.c0Bits));
  coef[1] = static_cast<float>(CoefficientValue(ch.c1Bits));
  uint32_t i = 2;
  for (const CodedChannel::Run& run : ch.runs) {
    const uint32_t end = RunEnd(i, run.lengthCode, n);
    for (uint32_t idx = i; idx < end && run.width > 0; ++idx) {
      size_t band = 0;
      while (band + 1 < bounds.size() - 1 && 2 * bounds[band + 1] <= idx) ++band;
      const float q = static_cast<float>(std::exp(0.15289164787221953823 * ch.quantIndex[band]));
      const int32_t v = run.values[idx - i];
      const float magnitude = static_cast<float>(v < 0 ? -v : v) * q;
      coef[idx] = v < 0 ? -magnitude : magnitude;
    }
    i = end;
  }
  return coef;
}

// The inverse transform by its definition, in double precision. Angles are
// reduced exactly (integer arithmetic) before the cosine is taken.
inline std::vector<double> InverseByDefinition(const TransformTrack& track, const std::vector<float>& c) {
  const uint32_t n = track.N();
  std::vector<double> x(n, 0.0);
  const double pi = 3.14159265358979323846;
  if (!track.cosine) {
    std::vector<double> cosTable(n), sinTable(n);
    for (uint32_t m = 0; m < n; ++m) {
      cosTable[m] = std::cos(2 * pi * m / n);
      sinTable[m] = std::sin(2 * pi * m / n);
    }
    for (uint32_t t = 0; t < n; ++t) {
      double sum = (c[0] + c[1] * (t % 2 ? -1.0 : 1.0)) / 2;
      uint32_t m = 0;  // j x t mod n, kept exact by stepping
      for (uint32_t j = 1; j < n / 2; ++j) {
        m += t;
        if (m >= n) m -= n;
        sum += c[2 * j] * cosTable[m] + c[2 * j + 1] * sinTable[m];
      }
      x[t] = sum;
    }
  } else {
    // cos(pi j (t + 1/2) / n) = cos(2 pi j (2t + 1) / 4n)
    std::vector<double> cosTable(4 * n);
    for (uint32_t m = 0; m < 4 * n; ++m) cosTable[m] = std::cos(2 * pi * m / (4.0 * n));
    for (uint32_t t = 0; t < n; ++t) {
      double sum = 0;
      uint32_t m = 0;  // j x (2t + 1) mod 4n
      for (uint32_t j = 0; j < n; ++j) {
        sum += c[j] * cosTable[m];
        m += 2 * t + 1;
        if (m >= 4 * n) m -= 4 * n;
      }
      x[t] = sum;
    }
  }
  return x;
}

// Runs blocks through the definitions, the rounding, the clamping and the
// overlap, and returns the delivered samples in order.
class ReferenceDecoder {
 public:
  explicit ReferenceDecoder(TransformTrack track) : track_(track) {}

  void Decode(const CodedBlock& block, std::vector<int16_t>& delivered) {
    const uint32_t total = track_.BlockValues();
    const uint32_t coded = track_.CodedChannels();
    const double scale = static_cast<float>(2.0 / std::sqrt(static_cast<double>(track_.N())));
    std::vector<int32_t> out(total);
    for (uint32_t ch = 0; ch < coded; ++ch) {
      const std::vector<double> x = InverseByDefinition(track_, Coefficients(track_, block.channels[ch]));
      for (uint32_t t = 0; t < track_.N(); ++t) {
        double s = std::nearbyint(x[t] * scale);
        s = s > 32767 ? 32767 : s < -32768 ? -32768 : s;
        out[t * coded + ch] = static_cast<int32_t>(s);
      }
    }
    const int32_t v = static_cast<int32_t>(track_.OverlapValues());
    if (!tail_.empty()) {
      for (int32_t i = 0; i < v; ++i) {
        out[i] = static_cast<int32_t>(std::floor(static_cast<double>(tail_[i] * (v - i) + out[i] * i) / v));
      }
    }
    tail_.assign(out.end() - v, out.end());
    for (uint32_t i = 0; i < total - static_cast<uint32_t>(v); ++i) delivered.push_back(static_cast<int16_t>(out[i]));
  }

 private:
  TransformTrack track_;
  std::vector<int32_t> tail_;
};

}  // namespace zanth::test
