#pragma once
// The Huffman-DPCM sound chunk codec. A payload (the bits after a chunk's
// decoded length, least significant bit first) is:
//
//   1 bit   1 = data follows; 0 = the chunk is empty
//   1 bit   stereo
//   1 bit   16-bit samples
//   the delta trees, each one ignored bit plus a byte tree:
//     8-bit mono: deltas; 8-bit stereo: left, right;
//     16-bit mono: low byte, high byte;
//     16-bit stereo: left low, left high, right low, right high
//   the first sample frame as raw bytes:
//     8-bit: [right,] left (mono: the sample);
//     16-bit: [right high, right low,] left high, left low
//   then per sample frame, left then right, one delta: a byte from the
//   channel's tree, or (16-bit) a low byte then a high byte.
//
// Samples are previous + delta, wrapping (8-bit unsigned, 16-bit signed
// little-endian, stereo interleaved left then right). The payload's own
// stereo and 16-bit bits choose the decoding.

#include <cstddef>
#include <cstdint>

namespace zanth {

// Decodes one payload of `payloadBytes` bytes into the ring [ringStart,
// ringEnd), writing exactly `decodedLength` bytes from `write` on and wrapping
// from ringEnd to ringStart; decoding stops at that length even inside a
// sample frame. Never reads outside the payload nor writes outside those bytes.
//
// A payload whose first bit is 0 writes nothing and returns true (those ring
// bytes keep their contents). A payload that ends early or carries a malformed
// tree returns false; every byte it could not decode is then written as
// silence, so no stale sound is played. Silence follows `silenceBits` (8:
// 0x80, 16: 0) when given, else the payload's own 16-bit flag (8-bit when
// the payload is too short to tell).
//
// Caller's duty (asserted): write lies in the ring and decodedLength does not
// exceed the ring's size. Uses no heap memory; reentrant.
[[nodiscard]] bool DpcmDecode(const uint8_t* payload, size_t payloadBytes, uint32_t decodedLength,
                              uint8_t* ringStart, uint8_t* ringEnd, uint8_t* write, int silenceBits = 0);

}  // namespace zanth
