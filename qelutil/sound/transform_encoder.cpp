#include "qelutil/sound/transform_encoder.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "decoder/transform_bands.h"
#include "qelutil/bit_writer.h"
#include "qelutil/sound/masking_model.h"

namespace qel::sound {

using namespace ::zanth;
namespace {

constexpr double kQuantiserStep = 0.15289164787221953823;  // ln of the ratio between neighbouring quantisers
constexpr int32_t kMaxMagnitude = 32767;                     // widest run: 15 bits
constexpr double kMaskingShare = 0.1;
// Quantisation: a value below kZeroBelow steps is sent as 0 (a 1 costs a
// sign bit and may widen its run), larger ones round with a slight pull
// toward zero, which saves bits where the values crowd near zero.
constexpr double kZeroBelow = 0.62;
// Noise allowed at each level relative to the masking threshold, before the
// rounding below adds its share. The steps narrow past level 5: noise-like
// bands hide only some 5 dB under their own level, so beyond that whole
// bands would fall silent.
constexpr std::array<double, 9> kLevelNoiseDb = {-22.0, -19.0, -16.0, -13.0, -10.0, -8.0, -6.0, -4.5, -3.0};
constexpr double kRoundingBias = 0.08;
// Added error (in squared quantiser steps) that one bit saved is worth when
// values are rounded down to narrow a run. Well above the 0.12 that a bit
// buys back in an evenly spread error at a fixed step: trading bits this way
// and spending them on finer quantisers gives more signal-to-noise ratio for
// the same rate (measured on music, speech and generated material).
constexpr double kBitWorth = 0.5;
// Run lengths in units of 8 coefficients for the 4-bit length codes; a run
// without a code is 8 coefficients long.
constexpr std::array<uint32_t, 16> kRunEights = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};

int BitLength(uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }

}  // namespace

uint32_t CoefficientFloatBits(float value) {
  const double magnitude = std::fabs(static_cast<double>(value));
  const uint32_t sign = value < 0 ? 1u << 28 : 0u;
  // The smallest exponent whose mantissa range holds the value gives the
  // finest step.
  for (int e = 0; e < 32; ++e) {
    const double m = std::nearbyint(std::ldexp(magnitude, 23 - e));
    if (m < 8388608.0) return sign | static_cast<uint32_t>(e) | static_cast<uint32_t>(m) << 5;
  }
  return sign | 31u | 0x7FFFFFu << 5;
}

struct TransformEncoder::Plans {
  double* in = nullptr;
  double* out = nullptr;            // cosine variant: n reals
  fftw_complex* spectrum = nullptr;  // Fourier variant: n / 2 + 1 values
  fftw_plan plan = nullptr;
  ~Plans() {
    if (plan) fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    fftw_free(spectrum);
  }
};

TransformEncoder::TransformEncoder(uint32_t rate, uint32_t channels, TransformVariant variant, int level)
    : variant_(variant), rate_(rate), channels_(channels) {
  assert(rate >= 1 && rate <= 0xFFFFFF && (channels == 1 || channels == 2));
  level = std::clamp(level, 1, 9);
  const uint32_t perChannel = rate < 22050 ? 512 : rate < 44100 ? 1024 : 2048;
  const bool fourier = variant == TransformVariant::kFourier;
  codedChannels_ = fourier ? 1 : channels;
  n_ = fourier ? perChannel * channels : perChannel;
  blockValues_ = perChannel * channels;
  scale_ = static_cast<float>(2.0 / std::sqrt(static_cast<double>(n_)));
  noiseGainDb_ = kLevelNoiseDb[level - 1];

  const uint32_t signalRate = fourier ? rate * channels : rate;
  const transform::BandLayout layout = transform::MakeBandLayout(signalRate, n_);
  const double hzPerIndex = signalRate / 2.0 / n_;
  for (int k = 0; k < layout.count; ++k) {
    const uint32_t first = 2 * layout.bound[k];
    const uint32_t end = 2 * layout.bound[k + 1];
    bandStart_.push_back(first);
    bandLowHz_.push_back(first * hzPerIndex);
    bandHighHz_.push_back(end * hzPerIndex);
  }
  bandStart_.push_back(n_);

  plans_ = std::make_unique<Plans>();
  plans_->in = fftw_alloc_real(n_);
  if (fourier) {
    plans_->spectrum = fftw_alloc_complex(n_ / 2 + 1);
    plans_->plan = fftw_plan_dft_r2c_1d(static_cast<int>(n_), plans_->in, plans_->spectrum, FFTW_ESTIMATE);
  } else {
    plans_->out = fftw_alloc_real(n_);
    plans_->plan = fftw_plan_r2r_1d(static_cast<int>(n_), plans_->in, plans_->out, FFTW_REDFT10, FFTW_ESTIMATE);
  }
}

TransformEncoder::~TransformEncoder() = default;

// Coefficients c such that the decoder's inverse transform times its scale
// gives back the signal.
void TransformEncoder::Analyse(const double* signal, float* coef) {
  std::copy(signal, signal + n_, plans_->in);
  fftw_execute(plans_->plan);
  const double n = n_;
  if (variant_ == TransformVariant::kCosine) {
    // REDFT10 gives Y[k] = 2 sum x[t] cos(pi k (t + 1/2) / n); the decoder
    // sums c[k] cos(...) with c[0] not halved.
    coef[0] = static_cast<float>(plans_->out[0] / (2 * n * scale_));
    for (uint32_t k = 1; k < n_; ++k) coef[k] = static_cast<float>(plans_->out[k] / (n * scale_));
  } else {
    const fftw_complex* x = plans_->spectrum;
    const double f = 2.0 / (n * scale_);
    coef[0] = static_cast<float>(x[0][0] * f);
    coef[1] = static_cast<float>(x[n_ / 2][0] * f);
    for (uint32_t j = 1; j < n_ / 2; ++j) {
      coef[2 * j] = static_cast<float>(x[j][0] * f);
      coef[2 * j + 1] = static_cast<float>(-x[j][1] * f);
    }
  }
}

// The runs of a channel: groups of 8 coefficients from index 2, each group
// as wide as its largest magnitude, and per group the length code of the run
// that starts there (-1: a run of one group, without a code).
struct TransformEncoder::RunPlan {
  uint32_t groups = 0;
  std::vector<int> groupWidth;
  std::vector<int> choice;
};

void TransformEncoder::CodeChannel(const float* coef, qel::BitWriter& bits, float* intended) {
  std::array<uint8_t, transform::kMaxBands> index{};
  ChooseQuantisers(coef, index.data());
  std::vector<int32_t> value = Quantise(coef, index.data());
  TrimForRate(coef, index.data(), value);
  const RunPlan runs = PlanRuns(value);
  WriteChannel(coef, index.data(), value, runs, bits, intended);
}

// A tenth of the shaping (on a log scale) follows the masking threshold, the
// rest spreads the noise evenly over the bands that carry signal above it:
// the even spread is what maximises the signal-to-noise ratio for a given
// number of bits, the masking part moves noise to where the signal hides it.
std::vector<double> TransformEncoder::AllowedNoise(const float* coef, const std::vector<MaskingBand>& bands) const {
  const size_t bandCount = bands.size();
  std::vector<double> noise = MaskingThresholds(coef, bands, 32768.0 / scale_);
  const double gain = std::pow(10.0, noiseGainDb_ / 10.0);
  double logSum = 0, weight = 0;
  std::vector<double> energy(bandCount, 0.0);
  for (size_t k = 0; k < bandCount; ++k) {
    noise[k] *= gain;
    const uint32_t m = bands[k].end - bands[k].first;
    double e = 0;
    for (uint32_t i = bands[k].first; i < bands[k].end; ++i) e += double{coef[i]} * coef[i];
    energy[k] = m ? e / m : 0;
    if (m && energy[k] > noise[k]) {
      logSum += m * std::log(noise[k]);
      weight += m;
    }
  }
  const double evenNoise = weight > 0 ? std::exp(logSum / weight) : 0;
  std::vector<double> allowed(bandCount);
  for (size_t k = 0; k < bandCount; ++k) {
    allowed[k] = noise[k];
    if (evenNoise > 0 && energy[k] > noise[k])
      allowed[k] = std::pow(noise[k], kMaskingShare) * std::pow(evenNoise, 1 - kMaskingShare);
  }
  return allowed;
}

void TransformEncoder::ChooseQuantisers(const float* coef, uint8_t* index) const {
  const size_t bandCount = bandStart_.size() - 1;
  std::vector<MaskingBand> bands(bandCount);
  for (size_t k = 0; k < bandCount; ++k) {
    bands[k].first = std::max<uint32_t>(2, bandStart_[k]);
    bands[k].end = std::max(bands[k].first, bandStart_[k + 1]);
    bands[k].lowHz = bandLowHz_[k];
    bands[k].highHz = bandHighHz_[k];
  }
  const std::vector<double> allowed = AllowedNoise(coef, bands);
  const std::array<float, 256>& table = transform::QuantiserTable();
  for (size_t k = 0; k < bandCount; ++k) {
    const double step = std::sqrt(12.0 * std::max(allowed[k], 1e-12));
    long i = std::lround(std::log(std::max(step, 1.0)) / kQuantiserStep);
    // The widest run holds magnitudes below 2^15: a band whose largest
    // value would not fit takes a coarser quantiser.
    float peak = 0;
    for (uint32_t j = bands[k].first; j < bands[k].end; ++j) peak = std::max(peak, std::fabs(coef[j]));
    while (i < 255 && peak / table[static_cast<size_t>(std::clamp<long>(i, 0, 255))] + 0.5 >= kMaxMagnitude) ++i;
    index[k] = static_cast<uint8_t>(std::clamp<long>(i, 0, 255));
  }
}

std::vector<float> TransformEncoder::QuantiserSteps(const uint8_t* index) const {
  const size_t bandCount = bandStart_.size() - 1;
  const std::array<float, 256>& table = transform::QuantiserTable();
  std::vector<float> step(n_, 0.0f);
  size_t band = 0;
  for (uint32_t i = 2; i < n_; ++i) {
    while (band + 1 < bandCount && bandStart_[band + 1] <= i) ++band;
    step[i] = table[index[band]];
  }
  return step;
}

std::vector<int32_t> TransformEncoder::Quantise(const float* coef, const uint8_t* index) const {
  const std::vector<float> step = QuantiserSteps(index);
  std::vector<int32_t> value(n_, 0);
  for (uint32_t i = 2; i < n_; ++i) {
    const double ratio = std::fabs(double{coef[i]}) / step[i];
    const int32_t v = ratio < kZeroBelow ? 0
                                         : std::min<int32_t>(kMaxMagnitude, std::max<int32_t>(1, static_cast<int32_t>(ratio + 0.5 - kRoundingBias)));
    value[i] = coef[i] < 0 ? -v : v;
  }
  return value;
}

// Rate against distortion per group of 8 values: narrowing a group by one
// bit (clamping its largest magnitudes to the narrower range, or zeroing a
// group of ones) saves a bit per value, plus the sign bits of values that
// become 0; it is done when the added error costs less than the bits are
// worth at the band's quantiser step.
void TransformEncoder::TrimForRate(const float* coef, const uint8_t* index, std::vector<int32_t>& value) const {
  const uint32_t groups = (n_ - 2 + 7) / 8;
  const std::vector<float> stepOf = QuantiserSteps(index);
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t first = 2 + 8 * g, end = std::min(first + 8, n_);
    for (;;) {
      int32_t top = 0;
      for (uint32_t i = first; i < end; ++i) top = std::max(top, std::abs(value[i]));
      if (top == 0) break;
      const int32_t limit = (1 << (BitLength(static_cast<uint32_t>(top)) - 1)) - 1;
      double addedError = 0, worth = 0;
      for (uint32_t i = first; i < end; ++i) {
        const double q = stepOf[i];
        const double c = std::fabs(double{coef[i]});
        const int32_t v = std::abs(value[i]);
        double bitsSaved = 1;
        if (v > limit) {
          addedError += (c - limit * q) * (c - limit * q) - (c - v * q) * (c - v * q);
          if (limit == 0) bitsSaved += 1;
        }
        worth += bitsSaved * kBitWorth * q * q;
      }
      if (addedError >= worth) break;
      for (uint32_t i = first; i < end; ++i) {
        if (std::abs(value[i]) > limit) value[i] = value[i] < 0 ? -limit : limit;
      }
    }
  }
}

// The cheapest split of the groups into runs of the allowed lengths, each as
// wide as its largest value, by dynamic programming from the end.
TransformEncoder::RunPlan TransformEncoder::PlanRuns(const std::vector<int32_t>& value) const {
  RunPlan plan;
  const uint32_t groups = (n_ - 2 + 7) / 8;
  plan.groups = groups;
  plan.groupWidth.assign(groups, 0);
  std::vector<uint32_t> groupNonZero(groups, 0), groupSize(groups, 0);
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t first = 2 + 8 * g, end = std::min(first + 8, n_);
    groupSize[g] = end - first;
    for (uint32_t i = first; i < end; ++i) {
      const uint32_t magnitude = static_cast<uint32_t>(std::abs(value[i]));
      plan.groupWidth[g] = std::max(plan.groupWidth[g], BitLength(magnitude));
      groupNonZero[g] += magnitude != 0;
    }
  }
  constexpr uint64_t kNone = ~uint64_t{0};
  std::vector<uint64_t> cost(groups + 1, kNone);
  plan.choice.assign(groups, -1);
  cost[groups] = 0;
  for (int64_t g = static_cast<int64_t>(groups) - 1; g >= 0; --g) {
    int width = 0;
    uint64_t values = 0, nonZero = 0;
    uint32_t reached = static_cast<uint32_t>(g);
    // Lengths in increasing order: 1 group (no code), then the coded ones.
    for (int code = -1; code < 16; ++code) {
      const uint32_t length = code < 0 ? 1 : kRunEights[code];
      const uint32_t end = std::min<uint32_t>(static_cast<uint32_t>(g) + length, groups);
      while (reached < end) {
        width = std::max(width, plan.groupWidth[reached]);
        values += groupSize[reached];
        nonZero += groupNonZero[reached];
        ++reached;
      }
      const uint64_t bitsOfRun = (code < 0 ? 1 : 5) + 4 + values * static_cast<uint64_t>(width) + nonZero;
      const uint64_t total = bitsOfRun + cost[end];
      if (total < cost[g]) {
        cost[g] = total;
        plan.choice[g] = code;
      }
    }
  }
  return plan;
}

void TransformEncoder::WriteChannel(const float* coef, const uint8_t* index, const std::vector<int32_t>& value,
                                    const RunPlan& runs, qel::BitWriter& bits, float* intended) const {
  const size_t bandCount = bandStart_.size() - 1;
  const std::array<float, 256>& table = transform::QuantiserTable();
  bits.PutBits(CoefficientFloatBits(coef[0]), 29);
  bits.PutBits(CoefficientFloatBits(coef[1]), 29);
  for (size_t k = 0; k < bandCount; ++k) bits.PutBits(index[k], 8);
  if (intended) {
    intended[0] = transform::CoefficientFloat(CoefficientFloatBits(coef[0]));
    intended[1] = transform::CoefficientFloat(CoefficientFloatBits(coef[1]));
  }

  // The decoder takes the next band's quantiser once the index reaches its
  // start, one band per coefficient, and catches up after a zero run; the
  // band starts are at least two apart, so this is the band each value was
  // quantised with.
  const uint32_t groups = runs.groups;
  uint32_t g = 0;
  size_t nextBand = 0;
  float q = 0.0f;
  while (g < groups) {
    const int code = runs.choice[g];
    const uint32_t length = code < 0 ? 1 : kRunEights[code];
    const uint32_t endGroup = std::min(g + length, groups);
    const uint32_t first = 2 + 8 * g, end = std::min(2 + 8 * endGroup, n_);
    int width = 0;
    for (uint32_t x = g; x < endGroup; ++x) width = std::max(width, runs.groupWidth[x]);
    if (code < 0) {
      bits.PutBits(0, 1);
    } else {
      bits.PutBits(1, 1);
      bits.PutBits(static_cast<uint32_t>(code), 4);
    }
    bits.PutBits(static_cast<uint32_t>(width), 4);
    if (width == 0) {
      while (nextBand < bandCount && bandStart_[nextBand] < end) q = table[index[nextBand++]];
      if (intended) std::fill(intended + first, intended + end, 0.0f);
    } else {
      for (uint32_t i = first; i < end; ++i) {
        if (nextBand < bandCount && i >= bandStart_[nextBand]) q = table[index[nextBand++]];
        const uint32_t magnitude = static_cast<uint32_t>(std::abs(value[i]));
        bits.PutBits(magnitude, width);
        if (magnitude != 0) bits.PutBits(value[i] < 0, 1);
        if (intended) {
          const float v = static_cast<float>(magnitude) * q;
          intended[i] = magnitude == 0 ? 0.0f : value[i] < 0 ? -v : v;
        }
      }
    }
    g = endGroup;
  }
}

void TransformEncoder::EncodeBlock(const int16_t* values, std::vector<uint8_t>& out, std::vector<float>* intended) {
  qel::BitWriter bits;
  if (variant_ == TransformVariant::kCosine) bits.PutBits(0, 2);  // two bits the decoder skips
  std::vector<double> signal(n_);
  std::vector<float> coef(n_);
  if (intended) intended->assign(size_t{n_} * codedChannels_, 0.0f);
  for (uint32_t c = 0; c < codedChannels_; ++c) {
    for (uint32_t t = 0; t < n_; ++t) signal[t] = values[t * codedChannels_ + c];
    Analyse(signal.data(), coef.data());
    CodeChannel(coef.data(), bits, intended ? intended->data() + size_t{c} * n_ : nullptr);
  }
  // The next block starts on the next 32-bit word.
  while (bits.bitCount() % 32 != 0) bits.PutBits(0, static_cast<int>(std::min<size_t>(8, 32 - bits.bitCount() % 32)));
  const std::vector<uint8_t> bytes = bits.Bytes();
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace qel::sound
