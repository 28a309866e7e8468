#include "qelutil/sound/masking_model.h"

#include <algorithm>
#include <cmath>

namespace qel::sound {

double QuietThresholdDb(double hz) {
  const double khz = std::max(hz, 20.0) / 1000.0;
  const double db = 3.64 * std::pow(khz, -0.8) - 6.5 * std::exp(-0.6 * (khz - 3.3) * (khz - 3.3)) + 1e-3 * std::pow(khz, 4);
  // Past 16 kHz the curve climbs steeply; capped so that loud high
  // frequencies are still coded, and lowered by a margin for loud playback.
  return std::min(db, 70.0) - 10.0;
}

std::vector<double> MaskingThresholds(const float* coef, const std::vector<MaskingBand>& bands, double fullScale) {
  const size_t count = bands.size();
  std::vector<double> energy(count, 0.0), tonality(count, 0.0);
  constexpr double kTiny = 1e-9;
  for (size_t k = 0; k < count; ++k) {
    const MaskingBand& b = bands[k];
    const uint32_t m = b.end > b.first ? b.end - b.first : 0;
    if (m == 0) continue;
    double sum = 0, logSum = 0;
    for (uint32_t i = b.first; i < b.end; ++i) {
      const double e = double{coef[i]} * coef[i];
      sum += e;
      logSum += std::log(e + kTiny);
    }
    const double mean = sum / m;
    energy[k] = mean;
    // Spectral flatness: 0 dB for noise, strongly negative for a lone tone.
    // A band of very few coefficients cannot tell, so it counts as half tonal.
    if (m < 4) {
      tonality[k] = 0.5;
    } else {
      const double flatnessDb = 10.0 * (logSum / m - std::log(mean + kTiny)) / std::log(10.0);
      tonality[k] = std::clamp(flatnessDb / -30.0, 0.0, 1.0);
    }
  }

  std::vector<double> threshold(count, 0.0);
  const double fullScaleEnergy = fullScale * fullScale;
  for (size_t k = 0; k < count; ++k) {
    // Spreading: a masker d bands below reaches up with 10 dB per band; one
    // above reaches down with 25 dB per band.
    double spread = 0;
    for (size_t m = 0; m < count; ++m) {
      const double d = static_cast<double>(k) - static_cast<double>(m);
      const double db = d >= 0 ? -10.0 * d : 25.0 * d;
      if (db < -60) continue;
      spread += energy[m] * std::pow(10.0, db / 10.0);
    }
    const double offsetDb = tonality[k] * (14.5 + static_cast<double>(k) * 0.5) + (1.0 - tonality[k]) * 5.5;
    const double masked = spread * std::pow(10.0, -offsetDb / 10.0);
    const double quietDb = std::min(QuietThresholdDb(bands[k].lowHz), QuietThresholdDb(bands[k].highHz));
    const double quiet = fullScaleEnergy * std::pow(10.0, (quietDb - 96.0) / 10.0);
    threshold[k] = std::max(masked, quiet);
  }
  return threshold;
}

}  // namespace qel::sound
