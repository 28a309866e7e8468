#include "decoder/sound_dpcm.h"

#include <array>

#include "decoder/bit_reader.h"
#include "decoder/byte_tree.h"
#include "decoder/ring_output.h"

namespace zanth {
namespace {

// The channel's delta trees: one per channel for 8-bit data, a low-byte and a
// high-byte tree per channel for 16-bit data, in the payload's order.
using Trees = std::array<ByteTree, 4>;

// Decodes the sample frames after the first; `frame` holds the first one as
// output bytes and is updated in place. Returns false when the payload ran out.
template <int kChannels, bool kWide>
bool DecodeFrames(BitReader& bits, const Trees& trees, uint8_t* frame, RingOutput& out) {
  constexpr int kFrameBytes = kChannels * (kWide ? 2 : 1);
  // Sample frames are gathered and copied to the ring in batches.
  std::array<uint8_t, 1024> batch;
  static_assert(sizeof(batch) % kFrameBytes == 0);
  size_t used = 0;
  uint16_t sample[2] = {0, 0};
  for (int c = 0; c < kChannels; ++c) {
    sample[c] = kWide ? static_cast<uint16_t>(frame[2 * c] | (frame[2 * c + 1] << 8)) : frame[c];
  }
  while (out.left() > used) {
    for (int c = 0; c < kChannels; ++c) {
      if constexpr (kWide) {
        const uint32_t low = trees[2 * c].Decode(bits);
        const uint32_t high = trees[2 * c + 1].Decode(bits);
        sample[c] = static_cast<uint16_t>(sample[c] + (high << 8 | low));
        batch[used + 2 * c] = static_cast<uint8_t>(sample[c]);
        batch[used + 2 * c + 1] = static_cast<uint8_t>(sample[c] >> 8);
      } else {
        sample[c] = static_cast<uint8_t>(sample[c] + trees[c].Decode(bits));
        batch[used + c] = static_cast<uint8_t>(sample[c]);
      }
    }
    // A frame that needed bits past the end is not delivered.
    if (bits.overrun()) {
      out.Put(batch.data(), used);
      return false;
    }
    used += kFrameBytes;
    if (used == batch.size()) {
      out.Put(batch.data(), used);
      used = 0;
    }
  }
  out.Put(batch.data(), used);
  return true;
}

}  // namespace

bool DpcmDecode(const uint8_t* payload, size_t payloadBytes, uint32_t decodedLength, uint8_t* ringStart,
                uint8_t* ringEnd, uint8_t* write, int silenceBits) {
  RingOutput out(ringStart, ringEnd, write, decodedLength);
  BitReader bits(payload, payloadBytes);
  uint8_t silence = silenceBits == 16 ? 0x00 : 0x80;

  const uint32_t hasData = bits.ReadBit();
  if (bits.overrun()) {
    out.FillRest(silence);
    return false;
  }
  if (!hasData) return true;
  const bool stereo = bits.ReadBit() != 0;
  const bool wide = bits.ReadBit() != 0;
  if (silenceBits == 0) silence = wide ? 0x00 : 0x80;
  const int channels = stereo ? 2 : 1;

  Trees trees;
  const int treeCount = channels * (wide ? 2 : 1);
  for (int t = 0; t < treeCount; ++t) {
    (void)bits.ReadBit();
    if (!trees[t].Read(bits)) {
      out.FillRest(silence);
      return false;
    }
  }

  // The first sample frame comes raw: the right channel first, each 16-bit
  // sample high byte first. `frame` holds it in output order.
  uint8_t frame[4];
  for (int c = channels - 1; c >= 0; --c) {
    if (wide) {
      frame[2 * c + 1] = static_cast<uint8_t>(bits.ReadBits(8));
      frame[2 * c] = static_cast<uint8_t>(bits.ReadBits(8));
    } else {
      frame[c] = static_cast<uint8_t>(bits.ReadBits(8));
    }
  }
  if (bits.overrun()) {
    out.FillRest(silence);
    return false;
  }
  out.Put(frame, static_cast<size_t>(channels * (wide ? 2 : 1)));

  bool complete;
  if (wide) {
    complete = stereo ? DecodeFrames<2, true>(bits, trees, frame, out) : DecodeFrames<1, true>(bits, trees, frame, out);
  } else {
    complete = stereo ? DecodeFrames<2, false>(bits, trees, frame, out) : DecodeFrames<1, false>(bits, trees, frame, out);
  }
  if (!complete) out.FillRest(silence);
  return complete;
}

}  // namespace zanth
