// The inverse transforms on KissFFT's complex FFT (header-only, double
// precision): the Fourier transform is an inverse FFT of length n of the
// Hermitian spectrum, the cosine transform the real part of an inverse FFT of
// length 2n of the coefficients turned by a quarter sample.

#include <kissfft/kissfft.hh>

#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <optional>
#include <vector>

#include "decoder/transform_fft.h"

namespace zanth::transform {
namespace {

using Fft = kissfft<double>;
using Complex = Fft::cpx_t;

class KissInverseTransform final : public InverseTransform {
 public:
  bool Prepare(TransformVariant variant, uint32_t n) override;
  void Run(const float* coef, double* x) override;

 private:
  TransformVariant variant_ = TransformVariant::kFourier;
  uint32_t n_ = 0;
  std::optional<Fft> fft_;
  std::vector<Complex> twiddle_;  // cosine: e^(i pi j / 2n)
  std::vector<Complex> in_, out_;
};

bool KissInverseTransform::Prepare(TransformVariant variant, uint32_t n) {
  variant_ = variant;
  n_ = n;
  const size_t length = variant == TransformVariant::kFourier ? n : size_t{2} * n;
  try {
    fft_.emplace(length, /*inverse=*/true);
    in_.assign(length, Complex{});
    out_.assign(length, Complex{});
    twiddle_.clear();
    if (variant == TransformVariant::kCosine) {
      twiddle_.resize(n);
      for (uint32_t j = 0; j < n; ++j) twiddle_[j] = std::polar(1.0, std::numbers::pi * j / (2.0 * n));
    }
  } catch (const std::bad_alloc&) {
    fft_.reset();
    return false;
  }
  return true;
}

void KissInverseTransform::Run(const float* coef, double* x) {
  const uint32_t n = n_;
  if (variant_ == TransformVariant::kFourier) {
    // With X[j] = R[j] - i I[j] and X[n - j] its conjugate, the inverse FFT
    // gives R[0] + R[n/2] (-1)^t + 2 sum (R[j] cos + I[j] sin): twice the sum.
    in_[0] = Complex(coef[0], 0.0);
    in_[n / 2] = Complex(coef[1], 0.0);
    for (uint32_t j = 1; j < n / 2; ++j) {
      const Complex v(coef[2 * j], -static_cast<double>(coef[2 * j + 1]));
      in_[j] = v;
      in_[n - j] = std::conj(v);
    }
    fft_->transform(in_.data(), out_.data());
    for (uint32_t t = 0; t < n; ++t) x[t] = 0.5 * out_[t].real();
  } else {
    // sum_j c[j] e^(i pi j (2t + 1) / 2n) over a 2n-point inverse FFT; the
    // upper half of the input stays zero.
    for (uint32_t j = 0; j < n; ++j) in_[j] = static_cast<double>(coef[j]) * twiddle_[j];
    fft_->transform(in_.data(), out_.data());
    for (uint32_t t = 0; t < n; ++t) x[t] = out_[t].real();
  }
}

}  // namespace

std::unique_ptr<InverseTransform> MakeKissInverseTransform() {
  return std::unique_ptr<InverseTransform>(new (std::nothrow) KissInverseTransform);
}

}  // namespace zanth::transform
