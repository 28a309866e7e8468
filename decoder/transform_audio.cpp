#include "decoder/transform_audio.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "decoder/allocator.h"
#include "decoder/bit_reader.h"
#include "decoder/byte_order.h"
#include "decoder/ring_output.h"
#include "decoder/transform_bands.h"
#include "decoder/transform_fft.h"


namespace zanth {

struct TransformDecoder {
  TransformVariant variant = TransformVariant::kFourier;
  uint32_t codedChannels = 1;   // signals transformed per block
  uint32_t n = 0;               // transform length
  float scale = 0.0f;           // 2 / sqrt(n)
  uint32_t blockValues = 0;     // 16-bit values per block, all channels
  uint32_t overlapValues = 0;   // values blended into the next block
  transform::BandLayout bands;
  std::unique_ptr<transform::InverseTransform> inverse;

  float* coef = nullptr;        // n
  double* signal = nullptr;     // n
  int16_t* block = nullptr;     // blockValues
  int16_t* tail = nullptr;      // overlapValues
  void* arrays = nullptr;       // the one allocation behind the four arrays

  bool first = true;            // no block decoded yet: nothing to blend with
  uint32_t pendingBytes = 0;    // delivered bytes of `block` not yet written
  uint32_t pendingOffset = 0;
};

namespace {

int16_t ToSample(double value) {
  const double rounded = std::nearbyint(value);  // ties to even in the default mode
  if (rounded >= 32767.0) return 32767;
  if (rounded <= -32768.0) return -32768;
  return static_cast<int16_t>(rounded);
}

// floor(a / b) for b > 0.
int32_t FloorDiv(int32_t a, int32_t b) {
  const int32_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Decodes the block that starts where `bits` stands into d.block, blends it
// with the previous tail and makes its delivered part pending.
bool DecodeBlock(TransformDecoder& d, BitReader& bits) {
  if (d.variant == TransformVariant::kCosine) (void)bits.ReadBits(2);
  const double scale = d.scale;
  for (uint32_t channel = 0; channel < d.codedChannels; ++channel) {
    if (!transform::ReadChannelCoefficients(bits, d.bands, d.n, d.coef)) return false;
    d.inverse->Run(d.coef, d.signal);
    int16_t* out = d.block + channel;
    for (uint32_t t = 0; t < d.n; ++t) out[t * d.codedChannels] = ToSample(d.signal[t] * scale);
  }
  const int32_t v = static_cast<int32_t>(d.overlapValues);
  if (!d.first) {
    for (int32_t i = 0; i < v; ++i) {
      d.block[i] = static_cast<int16_t>(FloorDiv(d.tail[i] * (v - i) + d.block[i] * i, v));
    }
  }
  d.first = false;
  std::memcpy(d.tail, d.block + d.blockValues - d.overlapValues, d.overlapValues * sizeof(int16_t));
  d.pendingBytes = (d.blockValues - d.overlapValues) * 2;
  d.pendingOffset = 0;
  return true;
}

}  // namespace

TransformDecoder* TransformDecoderCreate(uint32_t sampleRate, uint32_t channels, TransformVariant variant) {
  if (sampleRate == 0 || sampleRate > 0xFFFFFF || channels < 1 || channels > 2) return nullptr;
  void* memory = ZanthAlloc(sizeof(TransformDecoder));
  if (!memory) return nullptr;
  TransformDecoder* d = new (memory) TransformDecoder;

  const uint32_t samplesPerChannel = sampleRate < 22050 ? 512 : sampleRate < 44100 ? 1024 : 2048;
  const bool fourier = variant == TransformVariant::kFourier;
  d->variant = variant;
  d->codedChannels = fourier ? 1 : channels;
  d->n = fourier ? samplesPerChannel * channels : samplesPerChannel;
  d->scale = static_cast<float>(2.0 / std::sqrt(static_cast<double>(d->n)));
  d->blockValues = samplesPerChannel * channels;
  d->overlapValues = d->blockValues / 16;
  d->bands = transform::MakeBandLayout(fourier ? sampleRate * channels : sampleRate, d->n);

  ZanthAllocLater(reinterpret_cast<void**>(&d->coef), d->n * sizeof(float));
  ZanthAllocLater(reinterpret_cast<void**>(&d->signal), d->n * sizeof(double));
  ZanthAllocLater(reinterpret_cast<void**>(&d->block), d->blockValues * sizeof(int16_t));
  ZanthAllocLater(reinterpret_cast<void**>(&d->tail), d->overlapValues * sizeof(int16_t));
  d->arrays = ZanthAllocBatch(0);
  d->inverse = transform::MakeInverseTransform();
  if (!d->arrays || !d->inverse || !d->inverse->Prepare(variant, d->n)) {
    TransformDecoderFree(d);
    return nullptr;
  }
  return d;
}

void TransformDecoderFree(TransformDecoder* decoder) {
  if (!decoder) return;
  ZanthFree(decoder->arrays);
  decoder->~TransformDecoder();
  ZanthFree(decoder);
}

void TransformDecoderReset(TransformDecoder* decoder) {
  decoder->pendingBytes = 0;
  decoder->pendingOffset = 0;
}

uint32_t TransformDeliveredBytesPerBlock(const TransformDecoder* decoder) {
  return (decoder->blockValues - decoder->overlapValues) * 2;
}

bool TransformDecodeChunk(TransformDecoder* decoder, const uint8_t* payload, size_t payloadBytes,
                          uint32_t decodedLength, uint8_t* ringStart, uint8_t* ringEnd, uint8_t* write) {
  TransformDecoder& d = *decoder;
  RingOutput out(ringStart, ringEnd, write, decodedLength);
  size_t blockStart = 0;  // bytes from `payload`, always a multiple of 4
  while (out.left() > 0) {
    if (d.pendingBytes == 0) {
      if (blockStart >= payloadBytes) break;
      BitReader bits(payload + blockStart, payloadBytes - blockStart);
      if (!DecodeBlock(d, bits)) break;
      // A block ends with the last 32-bit word it read from.
      blockStart += (bits.bitPosition() + 31) / 32 * 4;
    }
    const uint32_t count = std::min(d.pendingBytes, out.left());
    out.Put(reinterpret_cast<const uint8_t*>(d.block) + d.pendingOffset, count);
    d.pendingBytes -= count;
    d.pendingOffset += count;
  }
  if (out.left() == 0) return true;
  out.FillRest(0);
  return false;
}

}  // namespace zanth
