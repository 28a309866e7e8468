/*
 * Picks between the cosine and Fourier transform variants by coding the whole given sound with
 * each, decoding the payload with the decoder, and comparing the scores. Score runs a
 * TransformEncoder block by block over the values, then a TransformDecoder over everything it
 * produced, and turns the difference between input and output into a signal-to-noise ratio
 * adjusted for the bits spent.
 */
#include <cmath>
#include <vector>

#include "decoder/transform_audio.h"
#include "qelutil/sound/transform_encoder.h"

namespace qel::sound {

using namespace ::zanth;
namespace {

// Signal-to-noise ratio less 6.02 dB per bit spent on each value: at the
// rates the coder works at, one more bit per value buys about 6 dB, so this
// ranks coders that land at different rates.
double Score(const std::vector<int16_t>& values, uint32_t rate, uint32_t channels, TransformVariant variant, int level) {
  TransformEncoder encoder(rate, channels, variant, level);
  const uint32_t hop = encoder.hopValues();
  const uint32_t blockValues = encoder.blockValues();
  std::vector<uint8_t> payload;
  std::vector<int16_t> block(blockValues);
  uint64_t blocks = 0;
  // Blocks start every hopValues() values, so consecutive blocks overlap as the decoder expects;
  // values past the end of the input are coded as zeros, so the last block may be partly padding.
  for (uint64_t first = 0; first < values.size(); first += hop, ++blocks) {
    for (uint32_t i = 0; i < blockValues; ++i) block[i] = first + i < values.size() ? values[first + i] : 0;
    encoder.EncodeBlock(block.data(), payload);
  }
  TransformDecoder* decoder = TransformDecoderCreate(rate, channels, variant);
  // A decoder that cannot be created or a failed decode scores -1e9, so the other variant wins;
  // when both fail, cosine wins because a tie goes to cosine.
  if (!decoder) return -1e9;
  std::vector<int16_t> decoded(values.size());
  uint8_t* ring = reinterpret_cast<uint8_t*>(decoded.data());
  const uint32_t bytes = static_cast<uint32_t>(decoded.size() * 2);
  const bool ok = TransformDecodeChunk(decoder, payload.data(), payload.size(), bytes, ring, ring + bytes, ring);
  TransformDecoderFree(decoder);
  if (!ok) return -1e9;
  double signal = 0, noise = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const double d = static_cast<double>(values[i]) - decoded[i];
    signal += static_cast<double>(values[i]) * values[i];
    noise += d * d;
  }
  // An exact match gets a fixed 100 dB instead of a division by zero. Worked number: 20 dB with a
  // 1000-byte payload for 4000 values is 2 bits per value, so the score is 20 - 12.04 = 7.96.
  const double snr = noise == 0 ? 100.0 : 10.0 * std::log10((signal + 1.0) / noise);
  return snr - 6.02 * static_cast<double>(payload.size()) * 8.0 / static_cast<double>(values.size());
}

}  // namespace

TransformVariant ChooseTransformVariant(const std::vector<int16_t>& values, uint32_t rate, uint32_t channels, int level) {
  // With nothing to code, neither variant can be scored, so cosine is returned.
  if (values.empty()) return TransformVariant::kCosine;
  const double cosine = Score(values, rate, channels, TransformVariant::kCosine, level);
  const double fourier = Score(values, rate, channels, TransformVariant::kFourier, level);
  return fourier > cosine ? TransformVariant::kFourier : TransformVariant::kCosine;
}

}  // namespace qel::sound
