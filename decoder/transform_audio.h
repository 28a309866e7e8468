#pragma once
// The transform sound codec of Zanther tracks whose descriptor marks them as
// transform-coded: blocks of quantised frequency coefficients turned back into
// 16-bit samples by an inverse real Fourier transform or an inverse cosine
// transform, each block blended into the next over a short overlap.
//
// Block size: 512 samples per channel below 22050 Hz, 1024 below 44100 Hz,
// else 2048. Each block delivers 15/16 of its samples; the last 1/16 is kept
// and blended into the start of the next block. The Fourier variant codes the
// interleaved channels as one signal; the cosine variant codes each channel
// on its own and interleaves the results.
//
// One decoder per open track. Its state carries across chunks: the previous
// block's tail, and the part of the last block that the previous chunk's
// decoded length did not take (it is delivered first by the next chunk, so
// chunks may split blocks anywhere).

#include <cstddef>
#include <cstdint>

namespace zanth {

enum class TransformVariant { kFourier, kCosine };

struct TransformDecoder;

// A decoder for a track of `sampleRate` Hz (1 .. 0xFFFFFF) with `channels`
// (1 or 2) channels, or null when the parameters are unusable or memory is
// short. The transform plans are made here, on the calling thread.
TransformDecoder* TransformDecoderCreate(uint32_t sampleRate, uint32_t channels, TransformVariant variant);
void TransformDecoderFree(TransformDecoder* decoder);  // null is ignored

// Drops the undelivered rest of the last block (seek). The previous block's
// tail is kept, so the first block after a seek is blended with the last one
// before it, as in continuous play.
void TransformDecoderReset(TransformDecoder* decoder);

// Bytes of 16-bit PCM one block delivers (block bytes less the overlap).
uint32_t TransformDeliveredBytesPerBlock(const TransformDecoder* decoder);

// Decodes one chunk payload (the bytes after the chunk's decoded length) and
// writes exactly `decodedLength` bytes of 16-bit little-endian PCM starting at
// `write`, wrapping from `ringEnd` to `ringStart`. Blocks start at multiples of
// 4 bytes from `payload`; only as many are decoded as the length needs after
// what the previous chunk left over. Never reads past payload + payloadBytes
// nor writes outside the `decodedLength` bytes. Returns false when the payload
// was truncated or corrupt; the bytes it could not decode are then written as
// silence (0), so the ring still advances by `decodedLength`.
// Caller's duty (asserted): write lies in the ring and decodedLength does not
// exceed the ring's size.
[[nodiscard]] bool TransformDecodeChunk(TransformDecoder* decoder, const uint8_t* payload, size_t payloadBytes,
                                        uint32_t decodedLength, uint8_t* ringStart, uint8_t* ringEnd,
                                        uint8_t* write);

}  // namespace zanth
