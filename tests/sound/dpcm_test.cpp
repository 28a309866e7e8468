/*
 * Checks DpcmDecode against a test-side encoder that writes the chunk layout: a present bit,
 * stereo and 16-bit flags, one tree per delta byte, the first frame raw, then per-channel deltas
 * from the previous frame. Each test decodes into a GuardedRing and expects bytes the decoder
 * never wrote to read 0xEE, so exact write lengths, wraparound at the ring's end and damage
 * outside the ring can be checked. Failure cases expect silence: 0x80 for 8-bit samples and 0x00
 * for 16-bit ones.
 */
#include "decoder/sound_dpcm.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/guarded_ring.h"
#include "tests/support/test_bits.h"

namespace zanth {
namespace {

using test::BitWriter;
using test::TestTree;

// Sample layout of a chunk; frameBytes runs from 1 for 8-bit mono to 4 for 16-bit stereo.
struct Format {
  bool stereo;
  bool wide;
  int channels() const { return stereo ? 2 : 1; }
  int frameBytes() const { return channels() * (wide ? 2 : 1); }
};

// Codes whole sample frames of `pcm` the way the compressor does, with one
// tree for every delta byte (all trees the same).
std::vector<uint8_t> Encode(const std::vector<uint8_t>& pcm, Format f, const TestTree& tree) {
  BitWriter out;
  // Header: a set first bit marks a chunk with data (a cleared one is empty), then the stereo and
  // 16-bit flags.
  out.PutBit(1);
  out.PutBit(f.stereo);
  out.PutBit(f.wide);
  // One tree per delta byte of a frame, 1 for 8-bit mono up to 4 for 16-bit stereo, each written
  // after a 0 bit.
  for (int t = 0; t < f.channels() * (f.wide ? 2 : 1); ++t) {
    out.PutBit(0);
    tree.Write(out);
  }
  const int fb = f.frameBytes();
  // First frame: right channel first, 16-bit samples high byte first.
  for (int c = f.channels() - 1; c >= 0; --c) {
    if (f.wide) {
      // High byte first, the reverse of the little-endian PCM in memory.
      out.Put(pcm[2 * c + 1], 8);
      out.Put(pcm[2 * c], 8);
    } else {
      out.Put(pcm[c], 8);
    }
  }
  // Deltas start at the second frame and stop at the last whole frame, so a trailing partial frame
  // is never coded.
  for (size_t at = fb; at + fb <= pcm.size(); at += fb) {
    for (int c = 0; c < f.channels(); ++c) {
      if (f.wide) {
        const size_t i = at + 2 * c;
        const uint16_t now = static_cast<uint16_t>(pcm[i] | pcm[i + 1] << 8);
        const uint16_t before = static_cast<uint16_t>(pcm[i - fb] | pcm[i - fb + 1] << 8);
        // Unsigned 16-bit subtraction wraps, so every step fits one delta: 0x0000 after 0xFFFF
        // codes as 1. The low delta byte is coded before the high one.
        const uint16_t delta = static_cast<uint16_t>(now - before);
        tree.Encode(out, static_cast<uint8_t>(delta));
        tree.Encode(out, static_cast<uint8_t>(delta >> 8));
      } else {
        // 8-bit deltas wrap the same way, modulo 256.
        tree.Encode(out, static_cast<uint8_t>(pcm[at + c] - pcm[at + c - fb]));
      }
    }
  }
  return out.bytes();
}

using Ring = zthtest::GuardedRing;

// Fixed seeds give each test the same data on every run.
std::vector<uint8_t> RandomPcm(size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> pcm(bytes);
  for (auto& b : pcm) b = static_cast<uint8_t>(rng());
  return pcm;
}

TEST(Dpcm, RoundTripsEveryLayoutAcrossTheRingEnd) {
  for (Format f : {Format{false, false}, Format{true, false}, Format{false, true}, Format{true, true}}) {
    SCOPED_TRACE(testing::Message() << "stereo " << f.stereo << " 16-bit " << f.wide);
    const std::vector<uint8_t> pcm = RandomPcm(static_cast<size_t>(f.frameBytes()) * 900, 7);
    const std::vector<uint8_t> payload = Encode(pcm, f, TestTree::Flat());
    Ring ring(4096);
    // Writing starts 1000 bytes before the ring's end, so every layout but 8-bit mono (900 bytes)
    // crosses it, and the guards must still be intact afterwards.
    const size_t offset = 4096 - 1000;  // wraps inside the chunk
    ASSERT_TRUE(DpcmDecode(payload.data(), payload.size(), static_cast<uint32_t>(pcm.size()), ring.start(), ring.end(),
                           ring.start() + offset));
    EXPECT_EQ(ring.Read(offset, pcm.size()), pcm);
    EXPECT_TRUE(ring.GuardsIntact());
  }
}

TEST(Dpcm, OneLeafTreeOfZeroRepeatsTheFirstSample) {
  const std::vector<uint8_t> pcm(300, 0x3C);
  const std::vector<uint8_t> payload = Encode(pcm, {false, false}, TestTree({{0, 0}}));
  Ring ring(8192);
  // A one-leaf tree decodes every delta as 0 without reading bits, so all 300 bytes copy the first
  // sample and byte 300 must stay 0xEE.
  ASSERT_TRUE(DpcmDecode(payload.data(), payload.size(), 300, ring.start(), ring.end(), ring.start()));
  EXPECT_EQ(ring.Read(0, 300), pcm);
  EXPECT_EQ(ring.Read(300, 1), std::vector<uint8_t>{0xEE});
}

TEST(Dpcm, SixteenBitDeltasWrap) {
  // 0x7FFF + 1 = 0x8000, then 0xFFFF + 1 = 0x0000 through a delta of 0x7FFF.
  const std::vector<uint8_t> pcm = {0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00};
  const std::vector<uint8_t> payload = Encode(pcm, {false, true}, TestTree::Flat());
  Ring ring(8192);
  ASSERT_TRUE(DpcmDecode(payload.data(), payload.size(), 8, ring.start(), ring.end(), ring.start()));
  EXPECT_EQ(ring.Read(0, 8), pcm);
}

TEST(Dpcm, FirstStereoFrameIsStoredRightChannelFirst) {
  // Hand-made: 16-bit stereo, four one-leaf trees of 0, first frame
  // right 0x1234, left 0x5678 (high bytes first).
  BitWriter out;
  // Present, stereo and 16-bit bits all set.
  out.Put(0b111, 3);
  for (int t = 0; t < 4; ++t) {
    out.PutBit(0);
    TestTree({{0, 0}}).Write(out);
  }
  for (uint8_t b : {0x12, 0x34, 0x56, 0x78}) out.Put(b, 8);
  Ring ring(8192);
  ASSERT_TRUE(DpcmDecode(out.bytes().data(), out.bytes().size(), 8, ring.start(), ring.end(), ring.start()));
  // Decoded frames are little-endian and left channel first; the second frame repeats the first
  // because every delta is 0.
  EXPECT_EQ(ring.Read(0, 8), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}));

  // 8-bit stereo: right 0x11, then left 0x22.
  BitWriter small;
  small.Put(0b011, 3);
  for (int t = 0; t < 2; ++t) {
    small.PutBit(0);
    TestTree({{0, 0}}).Write(small);
  }
  small.Put(0x11, 8);
  small.Put(0x22, 8);
  ASSERT_TRUE(DpcmDecode(small.bytes().data(), small.bytes().size(), 4, ring.start(), ring.end(), ring.start()));
  EXPECT_EQ(ring.Read(0, 4), (std::vector<uint8_t>{0x22, 0x11, 0x22, 0x11}));
}

TEST(Dpcm, EmptyChunksAndZeroLengthsWriteNothing) {
  Ring ring(8192);
  // A cleared first bit marks an empty chunk: decoding succeeds yet writes none of the 100
  // announced bytes.
  const uint8_t empty[] = {0x00, 0xFF};  // first bit 0
  EXPECT_TRUE(DpcmDecode(empty, sizeof empty, 100, ring.start(), ring.end(), ring.start()));
  EXPECT_EQ(ring.Read(0, 100), std::vector<uint8_t>(100, 0xEE));

  const std::vector<uint8_t> payload = Encode(RandomPcm(64, 3), {true, true}, TestTree::Flat());
  // A full payload with a length of 0 also succeeds and leaves the ring untouched.
  EXPECT_TRUE(DpcmDecode(payload.data(), payload.size(), 0, ring.start(), ring.end(), ring.start()));
  EXPECT_EQ(ring.Read(0, 100), std::vector<uint8_t>(100, 0xEE));
}

TEST(Dpcm, StopsAtTheAnnouncedLengthEvenInsideAFrame) {
  const std::vector<uint8_t> pcm = RandomPcm(400, 11);
  const std::vector<uint8_t> payload = Encode(pcm, {true, true}, TestTree::Flat());
  Ring ring(8192);
  // 16-bit stereo frames are 4 bytes, so 201 is 50 whole frames plus the first byte of the 51st;
  // byte 201 must stay untouched.
  ASSERT_TRUE(DpcmDecode(payload.data(), payload.size(), 201, ring.start(), ring.end(), ring.start()));
  EXPECT_EQ(ring.Read(0, 201), std::vector<uint8_t>(pcm.begin(), pcm.begin() + 201));
  EXPECT_EQ(ring.Read(201, 1), std::vector<uint8_t>{0xEE});
}

TEST(Dpcm, ShortOrCorruptPayloadsEndInSilence) {
  for (Format f : {Format{false, false}, Format{true, true}}) {
    SCOPED_TRACE(testing::Message() << "16-bit " << f.wide);
    // Silence is the midpoint of each sample format: 0x80 for unsigned 8-bit, 0x00 for signed
    // 16-bit.
    const uint8_t silence = f.wide ? 0x00 : 0x80;
    const std::vector<uint8_t> pcm = RandomPcm(static_cast<size_t>(f.frameBytes()) * 600, 5);
    std::vector<uint8_t> payload = Encode(pcm, f, TestTree::Flat());
    // Announce more than the payload holds: the decoded part is exact, the
    // rest is silence, and nothing outside the announced bytes changes.
    Ring ring(8192);
    const uint32_t announced = static_cast<uint32_t>(pcm.size()) + 400;
    // From 8000 in an 8192-byte ring the announced bytes wrap past the end; the call reports
    // failure but still fills every announced byte.
    EXPECT_FALSE(DpcmDecode(payload.data(), payload.size(), announced, ring.start(), ring.end(), ring.start() + 8000));
    const std::vector<uint8_t> got = ring.Read(8000, announced);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + static_cast<long>(pcm.size())), pcm);
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + static_cast<long>(pcm.size()), got.end()),
              std::vector<uint8_t>(400, silence));
    EXPECT_EQ(ring.Read(8000 + announced, 1), std::vector<uint8_t>{0xEE});
    EXPECT_TRUE(ring.GuardsIntact());

    // Cut inside the trees: everything is silence.
    Ring cut(8192);
    // 40 bytes end inside the first 256-leaf tree, so no sample can be decoded and all 256
    // announced bytes become silence.
    EXPECT_FALSE(DpcmDecode(payload.data(), 40, 256, cut.start(), cut.end(), cut.start()));
    EXPECT_EQ(cut.Read(0, 256), std::vector<uint8_t>(256, silence));
  }
  // A tree that never ends, and the track's own format for the silence.
  std::vector<uint8_t> endless(600, 0xFF);
  Ring ring(8192);
  // With no readable header, the last argument gives the sample size for the silence: 8 fills with
  // 0x80, and 16 fills with 0x00, here for a null payload.
  EXPECT_FALSE(DpcmDecode(endless.data(), endless.size(), 64, ring.start(), ring.end(), ring.start(), 8));
  EXPECT_EQ(ring.Read(0, 64), std::vector<uint8_t>(64, 0x80));
  EXPECT_FALSE(DpcmDecode(nullptr, 0, 64, ring.start(), ring.end(), ring.start(), 16));
  EXPECT_EQ(ring.Read(0, 64), std::vector<uint8_t>(64, 0x00));
}

}  // namespace
}  // namespace zanth
