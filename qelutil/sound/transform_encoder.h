#pragma once
// The lossy sound chunk coder: the transform codec's blocks, written so that
// the decoder's TransformDecodeChunk reads them back.
//
// Each block takes blockValues() interleaved 16-bit values of the input;
// block k starts at value k x hopValues(), so consecutive blocks share the
// overlap that the decoder blends. Per coded channel the encoder transforms
// the block, asks the masking model how much noise each band hides, picks the
// band quantisers from that (mixed with an even spread of the noise, which is
// what the signal-to-noise ratio rewards), quantises, rounds values down
// where the bits saved are worth more than the error added, and chooses run
// lengths and widths by dynamic programming for the fewest bits.

#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/transform_audio.h"

namespace qel {
class BitWriter;
}

namespace qel::sound {

struct MaskingBand;

class TransformEncoder {
 public:
  // `level` 1 (nearly transparent) .. 9 (smallest): level 1 aims the
  // noise 22 dB under the masking threshold, level 9 3 dB under (the
  // rounding that saves bits adds to it).
  // Rate 1 .. 0xFFFFFF, channels 1 or 2.
  TransformEncoder(uint32_t rate, uint32_t channels, zanth::TransformVariant variant, int level);
  ~TransformEncoder();
  TransformEncoder(const TransformEncoder&) = delete;
  TransformEncoder& operator=(const TransformEncoder&) = delete;

  uint32_t blockValues() const { return blockValues_; }
  uint32_t hopValues() const { return blockValues_ - blockValues_ / 16; }
  uint32_t transformLength() const { return n_; }
  uint32_t codedChannels() const { return codedChannels_; }

  // Codes one block from `values` (blockValues() interleaved samples) and
  // appends it to `out`, padded to a whole 32-bit word. When `intended` is
  // given it receives, per coded channel, the n coefficients the decoder
  // will reconstruct (channel after channel).
  void EncodeBlock(const int16_t* values, std::vector<uint8_t>& out, std::vector<float>* intended = nullptr);

 private:
  struct Plans;
  struct RunPlan;

  void Analyse(const double* signal, float* coef);
  // Codes the coefficients of one channel; `intended`, when given, receives
  // the n coefficients the decoder will reconstruct.
  void CodeChannel(const float* coef, qel::BitWriter& bits, float* intended);
  // The steps of CodeChannel.
  // The noise each band may carry (a mix of the masking threshold and an even spread).
  std::vector<double> AllowedNoise(const float* coef, const std::vector<MaskingBand>& bands) const;
  // The quantiser index of every band (`index`: one per band).
  void ChooseQuantisers(const float* coef, uint8_t* index) const;
  // The quantiser step of every coefficient from index 2 (its band's).
  std::vector<float> QuantiserSteps(const uint8_t* index) const;
  // The quantised values (the first two coefficients are sent as floats and stay 0).
  std::vector<int32_t> Quantise(const float* coef, const uint8_t* index) const;
  // Rounds values down where the bits saved are worth more than the error added.
  void TrimForRate(const float* coef, const uint8_t* index, std::vector<int32_t>& value) const;
  // The runs that code the values in the fewest bits.
  RunPlan PlanRuns(const std::vector<int32_t>& value) const;
  // Writes the channel: the two float coefficients, the band quantisers, the runs.
  void WriteChannel(const float* coef, const uint8_t* index, const std::vector<int32_t>& value, const RunPlan& runs,
                    qel::BitWriter& bits, float* intended) const;

  zanth::TransformVariant variant_;
  uint32_t rate_, channels_, codedChannels_, n_, blockValues_;
  double scale_;
  double noiseGainDb_;  // noise allowed relative to the masking threshold
  std::unique_ptr<Plans> plans_;
  std::vector<uint32_t> bandStart_;  // coefficient index where each band starts, plus n
  std::vector<double> bandLowHz_, bandHighHz_;
};

// The variant that codes `values` (interleaved 16-bit sound, a few seconds)
// better at `level`, tried on the first seconds of the sound: each is tried, decoded with the decoder, and judged by
// its signal-to-noise ratio less 6 dB for every bit per value it spends.
zanth::TransformVariant ChooseTransformVariant(const std::vector<int16_t>& values, uint32_t rate, uint32_t channels, int level);

// The 29-bit coefficient float nearest to `value`.
uint32_t CoefficientFloatBits(float value);

}  // namespace qel::sound
