#pragma once
// The transform sound codec of Zanther tracks whose descriptor marks them as
// transform-coded: blocks of quantised frequency coefficients turned back into
// 16-bit samples by an inverse real Fourier transform or an inverse cosine
// transform, each block blended into the next over a short overlap.
//
// One decoder per open track; its state (the previous block's tail, a
// partially delivered block) carries across chunks.

#include <cstddef>
#include <cstdint>

namespace zanth {

enum class TransformVariant { kFourier, kCosine };

struct TransformDecoder;

// A decoder for a track of `sampleRate` Hz with `channels` (1 or 2) channels,
// or null when the parameters are unusable or memory is short.
TransformDecoder* TransformDecoderCreate(uint32_t sampleRate, uint32_t channels, TransformVariant variant);
void TransformDecoderFree(TransformDecoder* decoder);

// Forgets the carried state, as if no chunk had been decoded (seek to frame 0).
void TransformDecoderReset(TransformDecoder* decoder);

// Decodes one chunk payload (the bytes after the chunk's decoded length) and
// writes exactly `decodedLength` bytes of 16-bit little-endian PCM starting at
// `write`, wrapping from `ringEnd` to `ringStart`. Never reads past
// payload + payloadBytes nor writes outside the ring. Returns false when the
// payload was truncated or corrupt; the bytes it could not decode are then
// written as silence, so the ring still advances by `decodedLength`.
[[nodiscard]] bool TransformDecodeChunk(TransformDecoder* decoder, const uint8_t* payload, size_t payloadBytes,
                                        uint32_t decodedLength, uint8_t* ringStart, uint8_t* ringEnd,
                                        uint8_t* write);

}  // namespace zanth
