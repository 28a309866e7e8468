// The inverse transforms on FFTW's real transforms.

#include <fftw3.h>

#include <new>

#include "decoder/transform_fft.h"

namespace zanth::transform {
namespace {

class FftwInverseTransform final : public InverseTransform {
 public:
  ~FftwInverseTransform() override { Release(); }
  bool Prepare(TransformVariant variant, uint32_t n) override;
  void Run(const float* coef, double* x) override;

 private:
  void Release();

  TransformVariant variant_ = TransformVariant::kFourier;
  uint32_t n_ = 0;
  fftw_plan plan_ = nullptr;
  double* in_ = nullptr;      // cosine: n reals; Fourier: n/2 + 1 complex values
  double* out_ = nullptr;     // n reals
};

void FftwInverseTransform::Release() {
  if (plan_) fftw_destroy_plan(plan_);
  fftw_free(in_);
  fftw_free(out_);
  plan_ = nullptr;
  in_ = out_ = nullptr;
}

bool FftwInverseTransform::Prepare(TransformVariant variant, uint32_t n) {
  Release();
  variant_ = variant;
  n_ = n;
  const int length = static_cast<int>(n);
  out_ = fftw_alloc_real(n);
  if (variant == TransformVariant::kFourier) {
    in_ = reinterpret_cast<double*>(fftw_alloc_complex(n / 2 + 1));
    if (in_ && out_) {
      plan_ = fftw_plan_dft_c2r_1d(length, reinterpret_cast<fftw_complex*>(in_), out_,
                                   FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
  } else {
    in_ = fftw_alloc_real(n);
    if (in_ && out_) plan_ = fftw_plan_r2r_1d(length, in_, out_, FFTW_REDFT01, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  }
  if (!plan_) {
    Release();
    return false;
  }
  return true;
}

void FftwInverseTransform::Run(const float* coef, double* x) {
  const uint32_t n = n_;
  if (variant_ == TransformVariant::kFourier) {
    // The complex-to-real transform gives X0 + X[n/2] (-1)^t
    // + 2 sum Re(X[j] e^(2 pi i j t / n)); with X[j] = R[j] - i I[j] that is
    // twice the wanted sum.
    double* in = in_;
    in[0] = coef[0];
    in[1] = 0.0;
    for (uint32_t j = 1; j < n / 2; ++j) {
      in[2 * j] = coef[2 * j];
      in[2 * j + 1] = -static_cast<double>(coef[2 * j + 1]);
    }
    in[n] = coef[1];
    in[n + 1] = 0.0;
    fftw_execute(plan_);
    for (uint32_t t = 0; t < n; ++t) x[t] = 0.5 * out_[t];
  } else {
    // REDFT01 gives c[0] + 2 sum_{j>=1} c[j] cos(...); c[0] is not halved here.
    for (uint32_t j = 0; j < n; ++j) in_[j] = coef[j];
    const double c0 = coef[0];
    fftw_execute(plan_);
    for (uint32_t t = 0; t < n; ++t) x[t] = 0.5 * (out_[t] + c0);
  }
}

}  // namespace

std::unique_ptr<InverseTransform> MakeFftwInverseTransform() {
  return std::unique_ptr<InverseTransform>(new (std::nothrow) FftwInverseTransform);
}

}  // namespace zanth::transform
