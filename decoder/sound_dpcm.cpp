#include "decoder/sound_dpcm.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "decoder/bit_reader.h"
#include "decoder/byte_tree.h"

namespace zanth {
namespace {

// Writes into the ring, wrapping at its end, never more than it was told to.
class RingOutput {
 public:
  RingOutput(uint8_t* start, uint8_t* end, uint8_t* pos, uint32_t length)
      : start_(start), end_(end), pos_(pos), left_(length) {}

  uint32_t left() const { return left_; }

  void Put(const uint8_t* bytes, size_t count) {
    if (count > left_) count = left_;
    left_ -= static_cast<uint32_t>(count);
    while (count > 0) {
      const size_t run = std::min(count, static_cast<size_t>(end_ - pos_));
      std::memcpy(pos_, bytes, run);
      Advance(run);
      bytes += run;
      count -= run;
    }
  }

  void FillRest(uint8_t value) {
    while (left_ > 0) {
      const size_t run = std::min(static_cast<size_t>(left_), static_cast<size_t>(end_ - pos_));
      std::memset(pos_, value, run);
      Advance(run);
      left_ -= static_cast<uint32_t>(run);
    }
  }

 private:
  void Advance(size_t count) {
    pos_ += count;
    if (pos_ == end_) pos_ = start_;
  }

  uint8_t* start_;
  uint8_t* end_;
  uint8_t* pos_;
  uint32_t left_;
};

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
  assert(ringStart < ringEnd && write >= ringStart && write < ringEnd);
  assert(decodedLength <= static_cast<size_t>(ringEnd - ringStart));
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
