// The contract of the inverse transforms (decoder/transform_fft.h), written
// once and run against every implementation: FFTW, which the native build
// decodes with, and KissFFT, which the WebAssembly build decodes with. Both
// must give the definition's values, and the same rounded 16-bit samples.

#include "decoder/transform_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace zanth::transform {
namespace {

using Factory = std::unique_ptr<InverseTransform> (*)();

struct Implementation {
  const char* name;
  Factory make;
};

const Implementation kImplementations[] = {
    {"fftw", &MakeFftwInverseTransform},
    {"kiss", &MakeKissInverseTransform},
};

// The transform lengths the codec uses: 512, 1024 or 2048 samples per
// channel; the Fourier variant codes both channels of a stereo track in one.
struct Length {
  TransformVariant variant;
  uint32_t n;
};
const Length kLengths[] = {
    {TransformVariant::kFourier, 4},    {TransformVariant::kFourier, 512},  {TransformVariant::kFourier, 1024},
    {TransformVariant::kFourier, 2048}, {TransformVariant::kFourier, 4096}, {TransformVariant::kCosine, 4},
    {TransformVariant::kCosine, 512},   {TransformVariant::kCosine, 1024},  {TransformVariant::kCosine, 2048},
};

const char* Name(TransformVariant v) { return v == TransformVariant::kFourier ? "Fourier" : "cosine"; }

// The sums as the header defines them, in long double, at every `stride`th
// sample (the direct sums cost n^2).
std::vector<long double> Definition(TransformVariant variant, const std::vector<float>& c, size_t stride = 1) {
  const size_t n = c.size();
  const long double pi = std::numbers::pi_v<long double>;
  std::vector<long double> x(n);
  for (size_t t = 0; t < n; t += (t < 4 || t + 4 >= n) ? 1 : stride) {
    long double sum = 0;
    if (variant == TransformVariant::kFourier) {
      sum = (static_cast<long double>(c[0]) + c[1] * ((t % 2) ? -1.0L : 1.0L)) / 2;
      for (size_t j = 1; j < n / 2; ++j) {
        // Reduce the angle exactly before the trigonometry.
        const long double a = 2 * pi * static_cast<long double>((j * t) % n) / n;
        sum += c[2 * j] * std::cos(a) + c[2 * j + 1] * std::sin(a);
      }
    } else {
      for (size_t j = 0; j < n; ++j) {
        const long double a = pi * static_cast<long double>((j * (2 * t + 1)) % (4 * n)) / (2 * n);
        sum += c[j] * std::cos(a);
      }
    }
    x[t] = sum;
  }
  return x;
}

// Coefficients shaped like the codec's: large at low frequencies, falling
// off, some bands zero.
std::vector<float> RandomCoefficients(uint32_t n, std::mt19937& rng) {
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> c(n);
  for (uint32_t j = 0; j < n; ++j) {
    const float envelope = 4000.0f / (1.0f + static_cast<float>(j) / 16.0f);
    c[j] = (j / 32) % 5 == 3 ? 0.0f : value(rng) * envelope;
  }
  return c;
}

// The decoder's rounding of a transform value to a sample (ties to even).
int Rounded(double value, uint32_t n) {
  const double scale = static_cast<float>(2.0 / std::sqrt(static_cast<double>(n)));
  const double r = std::nearbyint(value * scale);
  return r > 32767 ? 32767 : r < -32768 ? -32768 : static_cast<int>(r);
}

TEST(InverseTransformContract, EveryImplementationGivesTheDefinition) {
  std::mt19937 rng(21);
  for (const Implementation& impl : kImplementations) {
    for (const Length& l : kLengths) {
      SCOPED_TRACE(std::string(impl.name) + " " + Name(l.variant) + " n=" + std::to_string(l.n));
      auto transform = impl.make();
      ASSERT_TRUE(transform);
      ASSERT_TRUE(transform->Prepare(l.variant, l.n));
      // Twice, so that a transform that keeps state between runs shows it.
      for (int round = 0; round < 2; ++round) {
        const std::vector<float> c = RandomCoefficients(l.n, rng);
        std::vector<double> x(l.n, -1.0);
        transform->Run(c.data(), x.data());
        // About 64 samples of each block, the first and last four among them.
        const size_t stride = std::max<size_t>(1, l.n / 64 + 1);
        const std::vector<long double> expected = Definition(l.variant, c, stride);
        long double worst = 0;
        for (uint32_t t = 0; t < l.n; t += (t < 4 || t + 4 >= l.n) ? 1 : stride)
          worst = std::max(worst, std::fabs(x[t] - expected[t]));
        // The values reach about 1e5; double precision FFTs stay far below
        // what could move a sample.
        EXPECT_LT(worst, 1e-6L);
      }
    }
  }
}

TEST(InverseTransformContract, ImpulsesGiveTheirBasisFunctions) {
  // One coefficient at a time: catches a swapped sign, a wrong conjugate or a
  // halved end term that random data could average out.
  for (const Implementation& impl : kImplementations) {
    for (TransformVariant variant : {TransformVariant::kFourier, TransformVariant::kCosine}) {
      const uint32_t n = 16;
      auto transform = impl.make();
      ASSERT_TRUE(transform && transform->Prepare(variant, n));
      for (uint32_t k = 0; k < n; ++k) {
        std::vector<float> c(n, 0.0f);
        c[k] = 1.0f;
        std::vector<double> x(n);
        transform->Run(c.data(), x.data());
        const std::vector<long double> expected = Definition(variant, c);
        for (uint32_t t = 0; t < n; ++t)
          ASSERT_NEAR(x[t], static_cast<double>(expected[t]), 1e-12)
              << impl.name << " " << Name(variant) << " coefficient " << k << " t=" << t;
      }
    }
  }
}

TEST(InverseTransformContract, ImplementationsGiveIdenticalRoundedSamples) {
  // What a listener gets: the 16-bit samples. Every implementation must give
  // every sample the first one gives, over many blocks of every length.
  std::mt19937 rng(2121);
  for (const Length& l : kLengths) {
    std::vector<std::unique_ptr<InverseTransform>> transforms;
    for (const Implementation& impl : kImplementations) {
      transforms.push_back(impl.make());
      ASSERT_TRUE(transforms.back() && transforms.back()->Prepare(l.variant, l.n));
    }
    size_t compared = 0;
    for (int block = 0; block < 40; ++block) {
      const std::vector<float> c = RandomCoefficients(l.n, rng);
      std::vector<double> first(l.n), other(l.n);
      transforms[0]->Run(c.data(), first.data());
      for (size_t i = 1; i < transforms.size(); ++i) {
        transforms[i]->Run(c.data(), other.data());
        for (uint32_t t = 0; t < l.n; ++t, ++compared)
          ASSERT_EQ(Rounded(other[t], l.n), Rounded(first[t], l.n))
              << kImplementations[i].name << " " << Name(l.variant) << " n=" << l.n << " block " << block
              << " t=" << t << ": " << other[t] << " against " << first[t];
      }
    }
    EXPECT_EQ(compared, size_t{40} * l.n * (transforms.size() - 1));
  }
}

TEST(InverseTransformContract, PreparingAgainChangesLengthAndVariant) {
  for (const Implementation& impl : kImplementations) {
    auto transform = impl.make();
    ASSERT_TRUE(transform);
    ASSERT_TRUE(transform->Prepare(TransformVariant::kCosine, 2048));
    ASSERT_TRUE(transform->Prepare(TransformVariant::kFourier, 8));
    const std::vector<float> c = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> x(8);
    transform->Run(c.data(), x.data());
    const auto expected = Definition(TransformVariant::kFourier, c);
    for (int t = 0; t < 8; ++t) EXPECT_NEAR(x[t], static_cast<double>(expected[t]), 1e-12) << impl.name;
  }
}

}  // namespace
}  // namespace zanth::transform
