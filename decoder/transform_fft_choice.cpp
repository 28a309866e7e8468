/*
 * Chooses the inverse transform back-end at build time: KissFFT with ZANTH_FFT_KISS, otherwise
 * FFTW.
 */
#include "decoder/transform_fft.h"

namespace zanth::transform {

std::unique_ptr<InverseTransform> MakeInverseTransform() {
#ifdef ZANTH_FFT_KISS
  return MakeKissInverseTransform();
#else
  return MakeFftwInverseTransform();
#endif
}

}  // namespace zanth::transform
