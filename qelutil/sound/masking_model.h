#pragma once
// A simple masking model for the transform sound coder. It works on the
// coder's own bands, which are close to critical bands: per band it measures
// the energy and how tonal the band is, spreads each band's energy over its
// neighbours (more toward high frequencies than toward low ones), lowers the
// spread energy by a tonality-dependent offset (tones mask less than noise),
// and never lets the threshold fall below the threshold of hearing in quiet.
//
// Energies are per coefficient in the coder's coefficient units; `fullScale`
// is the coefficient value of a full-scale sine, which ties the threshold of
// hearing to the signal (a full-scale sine is taken as 96 dB).

#include <cstdint>
#include <vector>

namespace qel::sound {

struct MaskingBand {
  uint32_t first = 0;       // first coefficient index
  uint32_t end = 0;         // one past the last
  double lowHz = 0, highHz = 0;
};

// Returns per band the noise energy per coefficient that the band's own
// signal and its neighbours hide.
std::vector<double> MaskingThresholds(const float* coef, const std::vector<MaskingBand>& bands, double fullScale);

// Threshold of hearing in quiet at `hz`, in dB relative to 96 dB full scale.
double QuietThresholdDb(double hz);

}  // namespace qel::sound
