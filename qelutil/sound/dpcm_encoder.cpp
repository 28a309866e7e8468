/*
 * Codes a chunk in two passes over the PCM. The first pass counts the byte values of each
 * channel's sample-to-sample differences. The second writes three flag bits, one tree per channel
 * and byte built from those counts, and the first frame raw. It then sends the coded difference of
 * every later frame, with the channels interleaved. Both passes compute the deltas the same way,
 * so every value encoded had a non-zero count in its tree.
 */
#include "qelutil/sound/dpcm_encoder.h"

#include <array>
#include <cassert>

#include "qelutil/bit_writer.h"
#include "qelutil/byte_tree_writer.h"

namespace qel::sound {
namespace {

// Sample s of channel c as an unsigned value of the track's width.
uint32_t SampleAt(const uint8_t* pcm, size_t frame, int channel, const SoundFormat& f) {
  const size_t index = frame * f.channels + static_cast<size_t>(channel);
  if (f.bits == 8) return pcm[index];
  // 16-bit samples are little-endian and taken as unsigned, so differences wrap instead of going
  // negative.
  return static_cast<uint32_t>(pcm[2 * index]) | static_cast<uint32_t>(pcm[2 * index + 1]) << 8;
}

}  // namespace

size_t DpcmEncode(const uint8_t* pcm, size_t byteCount, const SoundFormat& format, std::vector<uint8_t>& out) {
  assert(format.bits == 8 || format.bits == 16);
  assert(format.channels == 1 || format.channels == 2);
  const size_t frames = byteCount / format.blockAlign();
  assert(frames >= 1 && frames * format.blockAlign() == byteCount);
  const int channels = static_cast<int>(format.channels);
  const bool wide = format.bits == 16;
  const uint32_t mask = wide ? 0xFFFF : 0xFF;

  // counts[channel][0] low bytes (or 8-bit deltas), [1] high bytes.
  std::array<std::array<std::array<uint64_t, 256>, 2>, 2> counts{};
  for (int c = 0; c < channels; ++c) {
    uint32_t previous = SampleAt(pcm, 0, c, format);
    for (size_t i = 1; i < frames; ++i) {
      const uint32_t sample = SampleAt(pcm, i, c, format);
      // The difference wraps to the sample width; for an 8-bit sample of 10 after 250, (10 - 250)
      // & 0xFF is 16.
      const uint32_t delta = (sample - previous) & mask;
      ++counts[c][0][delta & 0xFF];
      if (wide) ++counts[c][1][delta >> 8];
      previous = sample;
    }
  }

  qel::BitWriter bits;
  // A 1 bit, then the stereo flag, then the 16-bit flag, each one bit wide.
  bits.PutBits(1, 1);
  bits.PutBits(channels == 2, 1);
  bits.PutBits(wide, 1);
  std::vector<qel::ByteTreeWriter> trees;  // channel-major: [low, high] per channel
  for (int c = 0; c < channels; ++c) {
    for (int part = 0; part < (wide ? 2 : 1); ++part) {
      // Trees go in channel-major order, so the coding loop finds them at c * perChannel + part.
      trees.emplace_back(counts[c][part]);
      bits.PutBits(0, 1);  // the bit before each tree that the reader skips
      trees.back().Write(bits);
    }
  }
  // First sample frame: right channel first, high byte before low byte.
  for (int c = channels - 1; c >= 0; --c) {
    const uint32_t s = SampleAt(pcm, 0, c, format);
    // For 16-bit sound the high byte goes out before the low byte, the reverse of the PCM order.
    if (wide) bits.PutBits(s >> 8, 8);
    bits.PutBits(s & 0xFF, 8);
  }
  const int perChannel = wide ? 2 : 1;
  for (size_t i = 1; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      // Same wrapped difference as the counting pass, as Encode requires of each value.
      const uint32_t delta = (SampleAt(pcm, i, c, format) - SampleAt(pcm, i - 1, c, format)) & mask;
      trees[c * perChannel].Encode(bits, static_cast<uint8_t>(delta & 0xFF));
      if (wide) trees[c * perChannel + 1].Encode(bits, static_cast<uint8_t>(delta >> 8));
    }
  }
  const std::vector<uint8_t> bytes = bits.Bytes();
  out.insert(out.end(), bytes.begin(), bytes.end());
  return bytes.size();
}

}  // namespace qel::sound
