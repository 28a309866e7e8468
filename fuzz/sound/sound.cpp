// Feeds arbitrary bytes to the sound chunk decoders.
//
// Byte 0: bit 0 picks the codec (0 Huffman-DPCM, 1 transform); bit 1 stereo;
// bit 2 the cosine variant; bits 3-4 the rate (8000, 22050, 44100, 48000 Hz);
// bits 5-6 the silence format for DPCM (payload's, 8-bit, 16-bit).
// Bytes 1-2: the decoded length; byte 3: where in the ring writing starts;
// byte 4: how many chunks the rest is cut into (transform state carries over).
// The rest is the payload.

#include <cstdint>
#include <cstring>
#include <vector>

#include "decoder/sound_dpcm.h"
#include "decoder/transform_audio.h"

namespace {

constexpr size_t kRingBytes = 16384;
constexpr size_t kGuard = 32;

void CheckGuards(const std::vector<uint8_t>& ring) {
  for (size_t i = 0; i < kGuard; ++i) {
    if (ring[i] != 0xA5 || ring[ring.size() - 1 - i] != 0xA5) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t mode = data[0];
  const uint32_t length = (data[1] | data[2] << 8) % (kRingBytes + 1);
  const size_t offset = data[3] * (kRingBytes / 256) + (data[3] & 7);
  const int chunks = 1 + data[4] % 4;
  const uint8_t* payload = data + 5;
  const size_t payloadBytes = size - 5;

  std::vector<uint8_t> ring(kRingBytes + 2 * kGuard, 0xA5);
  uint8_t* start = ring.data() + kGuard;
  uint8_t* end = start + kRingBytes;

  if ((mode & 1) == 0) {
    static const int kSilence[] = {0, 8, 16, 0};
    (void)zanth::DpcmDecode(payload, payloadBytes, length, start, end, start + offset, kSilence[(mode >> 5) & 3]);
    CheckGuards(ring);
    return 0;
  }

  static const uint32_t kRates[] = {8000, 22050, 44100, 48000};
  zanth::TransformDecoder* decoder =
      zanth::TransformDecoderCreate(kRates[(mode >> 3) & 3], (mode & 2) ? 2 : 1,
                                    (mode & 4) ? zanth::TransformVariant::kCosine : zanth::TransformVariant::kFourier);
  if (!decoder) return 0;
  // Cut the payload into chunks of equal size, each with the same length.
  const size_t piece = payloadBytes / static_cast<size_t>(chunks);
  size_t at = offset;
  for (int c = 0; c < chunks; ++c) {
    const size_t bytes = c + 1 == chunks ? payloadBytes - piece * static_cast<size_t>(c) : piece;
    (void)zanth::TransformDecodeChunk(decoder, payload + piece * static_cast<size_t>(c), bytes, length, start, end,
                                      start + at % kRingBytes);
    at += length;
  }
  zanth::TransformDecoderFree(decoder);
  CheckGuards(ring);
  return 0;
}
