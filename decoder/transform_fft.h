#pragma once
// The inverse transforms of the transform sound codec, on the n coefficients
// c[0..n-1] of one block and channel:
//
// Fourier: c[0] = R[0], c[1] = R[n/2], c[2j] = R[j], c[2j+1] = I[j] and
//   x[t] = (R[0] + R[n/2] cos(pi t)) / 2
//          + sum_{j=1}^{n/2-1} (R[j] cos(2 pi j t / n) + I[j] sin(2 pi j t / n))
// Cosine:
//   x[t] = sum_{j=0}^{n-1} c[j] cos(pi j (t + 1/2) / n)
//
// One interface, two implementations: FFTW (the native build) and KissFFT
// (the WebAssembly build, where FFTW is not available). Both run as FFTs in
// double precision, so the result is the definition's to well within the
// rounding of a 16-bit sample, and both give the same rounded samples
// (tests/sound/fft_contract_test.cpp holds them to it).
//
// Plans are made when the object is prepared; FFTW's planner is not
// thread-safe, so preparation belongs to the decoding thread (the player has
// one).

#include <cstdint>
#include <memory>

#include "decoder/transform_audio.h"

namespace zanth::transform {

class InverseTransform {
 public:
  virtual ~InverseTransform() = default;

  // Makes the plan and work arrays for length n (even, at least 4); false
  // when memory is short.
  [[nodiscard]] virtual bool Prepare(TransformVariant variant, uint32_t n) = 0;

  // x[0..n-1] from coef[0..n-1]. Only after a successful Prepare.
  virtual void Run(const float* coef, double* x) = 0;
};

// Null when memory is short.
std::unique_ptr<InverseTransform> MakeFftwInverseTransform();
std::unique_ptr<InverseTransform> MakeKissInverseTransform();

// The implementation this build decodes with: KissFFT when the build defines
// ZANTH_FFT_KISS, FFTW otherwise.
std::unique_ptr<InverseTransform> MakeInverseTransform();

}  // namespace zanth::transform
