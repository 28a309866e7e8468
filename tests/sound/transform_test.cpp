#include "decoder/transform_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "decoder/transform_bands.h"
#include "tests/support/guarded_ring.h"
#include "tests/support/transform_reference.h"

namespace zanth {
namespace {

using test::BitWriter;
using test::CodedBlock;
using test::ReferenceDecoder;
using test::TransformTrack;

struct DecoderDeleter {
  void operator()(TransformDecoder* d) const { TransformDecoderFree(d); }
};
using DecoderPtr = std::unique_ptr<TransformDecoder, DecoderDeleter>;

DecoderPtr MakeDecoder(const TransformTrack& t) {
  return DecoderPtr(
      TransformDecoderCreate(t.rate, t.channels, t.cosine ? TransformVariant::kCosine : TransformVariant::kFourier));
}

// Chunks are written one after another into the ring, wrapping.
using Ring = zthtest::GuardedRing;

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// Splits the blocks over chunks of the given decoded lengths the way a
// streaming writer does: each chunk carries the blocks that begin while it plays.
std::vector<std::vector<uint8_t>> ChunkPayloads(const TransformTrack& track, const std::vector<CodedBlock>& blocks,
                                                const std::vector<uint32_t>& lengths) {
  std::vector<std::vector<uint8_t>> payloads;
  size_t next = 0;
  uint32_t carried = 0;
  for (uint32_t length : lengths) {
    BitWriter out;
    while (carried < length) {
      test::WriteBlock(track, blocks.at(next++), out);
      carried += track.DeliveredBytes();
    }
    carried -= length;
    payloads.push_back(out.bytes());
  }
  return payloads;
}

TEST(TransformAudio, BlockGeometryFollowsRateChannelsAndVariant) {
  struct Case {
    uint32_t rate, channels;
    TransformVariant variant;
    uint32_t delivered;
  } cases[] = {
      {22050, 1, TransformVariant::kFourier, 1920},   // block 2048 bytes, overlap 128
      {11025, 1, TransformVariant::kCosine, 960},     // 512 samples
      {44100, 2, TransformVariant::kFourier, 7680},   // one transform of 4096
      {44100, 2, TransformVariant::kCosine, 7680},    // two of 2048
      {32000, 2, TransformVariant::kCosine, 3840},
  };
  for (const Case& c : cases) {
    TransformDecoder* d = TransformDecoderCreate(c.rate, c.channels, c.variant);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(TransformDeliveredBytesPerBlock(d), c.delivered) << c.rate << " Hz x" << c.channels;
    TransformDecoderFree(d);
  }
  EXPECT_EQ(TransformDecoderCreate(0, 1, TransformVariant::kFourier), nullptr);
  EXPECT_EQ(TransformDecoderCreate(22050, 3, TransformVariant::kCosine), nullptr);
  EXPECT_EQ(TransformDecoderCreate(0x1000000, 1, TransformVariant::kCosine), nullptr);
}

TEST(TransformAudio, BandLayout) {
  // 22050 Hz mono: Nyquist 11025; 12000 is the first edge above it.
  transform::BandLayout b = transform::MakeBandLayout(22050, 1024);
  EXPECT_EQ(b.count, 23);
  EXPECT_EQ(b.bound[0], 1u);    // 0 is raised to 1
  EXPECT_EQ(b.bound[1], 4u);    // 100 x 512 / 11025
  EXPECT_EQ(b.bound[22], 441u); // 9500 x 512 / 11025
  EXPECT_EQ(b.bound[23], 512u);
  // 44100 Hz stereo interleaved: 88200 Hz, every edge is used.
  b = transform::MakeBandLayout(88200, 4096);
  EXPECT_EQ(b.count, 25);
  EXPECT_EQ(b.bound[24], 15500u * 2048 / 44100);
  EXPECT_EQ(b.bound[25], 2048u);
  b = transform::MakeBandLayout(1, 512);
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(b.bound[1], 256u);
  // The coefficient float: m x 2^(e - 23), sign in bit 28.
  EXPECT_EQ(transform::CoefficientFloat(23 | (5u << 5)), 5.0f);
  EXPECT_EQ(transform::CoefficientFloat(20 | (12u << 5) | (1u << 28)), -1.5f);
  EXPECT_FLOAT_EQ(transform::QuantiserTable()[255], 8.55e16f * (std::exp(0.15289164787221953823 * 255) / 8.55e16));
}

// Decodes chunks of the given lengths and compares every sample with the
// reference within one step.
void ExpectMatchesReference(const TransformTrack& track, int blockCount, const std::vector<uint32_t>& lengths,
                            uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<CodedBlock> blocks;
  for (int i = 0; i < blockCount; ++i) blocks.push_back(test::RandomBlock(track, rng));
  ReferenceDecoder reference(track);
  std::vector<int16_t> expected;
  for (const CodedBlock& b : blocks) reference.Decode(b, expected);

  DecoderPtr decoder = MakeDecoder(track);
  ASSERT_TRUE(decoder);
  const auto payloads = ChunkPayloads(track, blocks, lengths);
  Ring ring(32768);
  size_t written = 0;
  for (size_t c = 0; c < lengths.size(); ++c) {
    ASSERT_TRUE(TransformDecodeChunk(decoder.get(), payloads[c].data(), payloads[c].size(), lengths[c], ring.start(),
                                     ring.end(), ring.at(written)))
        << "chunk " << c;
    written += lengths[c];
  }
  ASSERT_TRUE(ring.GuardsIntact());
  ASSERT_LE(written, 32768u);
  const std::vector<int16_t> got = Samples(ring.Read(0, written));
  ASSERT_LE(got.size(), expected.size());
  // One step either way is the rounding of nearly-halfway values, which
  // must stay rare: a systematic rounding fault in the blend shows up here.
  int worst = 0;
  size_t differing = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    worst = std::max(worst, std::abs(got[i] - expected[i]));
    differing += got[i] != expected[i];
  }
  EXPECT_LE(worst, 1);
  EXPECT_LE(differing, got.size() / 200);
  // Not all near zero: the comparison means something.
  int loudest = 0;
  for (int16_t s : got) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  EXPECT_GT(loudest, 1000);
}

class TransformAgainstDefinitions : public testing::TestWithParam<TransformTrack> {};

TEST_P(TransformAgainstDefinitions, MatchesWithChunksThatSplitBlocks) {
  const TransformTrack& t = GetParam();
  const uint32_t p = t.DeliveredBytes();
  // A whole block, then chunks that cut blocks at odd places (an odd length
  // splits a sample; the last two need no new block). The longest transform
  // is slow to evaluate by definition, so it gets two blocks.
  if (t.N() >= 4096) {
    ExpectMatchesReference(t, 2, {p / 2 + 1, p, 3}, 2);
  } else {
    ExpectMatchesReference(t, 3, {p, p / 3 + 1, p - 2, p / 2 + 3, 6}, 2);
  }
}

// Every block length (512, 1024, 2048 samples per channel) in both variants.
INSTANTIATE_TEST_SUITE_P(TransformAudio, TransformAgainstDefinitions,
                         testing::Values(TransformTrack{11025, 1, false}, TransformTrack{11025, 2, true},
                                         TransformTrack{22050, 2, false}, TransformTrack{22050, 1, true},
                                         TransformTrack{44100, 1, false}, TransformTrack{48000, 2, true},
                                         TransformTrack{44100, 2, false}),
                         [](const testing::TestParamInfo<TransformTrack>& info) {
                           return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.channels) +
                                  (info.param.cosine ? "ch_cosine" : "ch_fourier");
                         });

TEST(TransformAudio, ClampsLoudBlocks) {
  for (bool cosine : {false, true}) {
    const TransformTrack t{22050, 1, cosine};
    CodedBlock block;
    test::CodedChannel ch;
    ch.c0Bits = 31 | (0x7FFFFFu << 5);   // about 2^31
    ch.c1Bits = 0;
    ch.quantIndex.assign(t.Bounds().size() - 1, 0);
    for (uint32_t i = 2; i < t.N(); i += 8) ch.runs.push_back({-1, 0, {}});  // width 0: no value bits
    block.channels.push_back(ch);
    CodedBlock negative = block;
    negative.channels[0].c0Bits |= 1u << 28;
    BitWriter out;
    test::WriteBlock(t, block, out);
    test::WriteBlock(t, negative, out);
    DecoderPtr d = MakeDecoder(t);
    Ring ring(8192);
    const uint32_t length = 2 * t.DeliveredBytes();
    ASSERT_TRUE(TransformDecodeChunk(d.get(), out.bytes().data(), out.bytes().size(), length, ring.start(), ring.end(),
                                     ring.start()));
    const std::vector<int16_t> s = Samples(ring.Read(0, length));
    const size_t perBlock = t.DeliveredBytes() / 2, overlap = t.OverlapValues();
    EXPECT_EQ(s[0], 32767);
    EXPECT_EQ(s[perBlock - 1], 32767);
    // The second block starts blended from the tail (32767) towards -32768.
    EXPECT_EQ(s[perBlock], 32767);
    EXPECT_LT(s[perBlock + overlap - 1], -30000);
    EXPECT_EQ(s[perBlock + overlap], -32768);
    EXPECT_EQ(s.back(), -32768);
  }
}

TEST(TransformAudio, ResetDropsTheUndeliveredRestOfABlock) {
  const TransformTrack t{22050, 1, true};
  std::mt19937 rng(9);
  std::vector<CodedBlock> blocks = {test::RandomBlock(t, rng), test::RandomBlock(t, rng)};
  ReferenceDecoder reference(t);
  std::vector<int16_t> expected;
  reference.Decode(blocks[0], expected);
  const size_t firstBlock = expected.size();
  reference.Decode(blocks[1], expected);

  DecoderPtr d = MakeDecoder(t);
  Ring ring(8192);
  BitWriter first, second;
  test::WriteBlock(t, blocks[0], first);
  test::WriteBlock(t, blocks[1], second);
  ASSERT_TRUE(TransformDecodeChunk(d.get(), first.bytes().data(), first.bytes().size(), 100, ring.start(), ring.end(),
                                   ring.start()));
  TransformDecoderReset(d.get());
  // The next chunk starts with a new block, blended with the old tail.
  ASSERT_TRUE(TransformDecodeChunk(d.get(), second.bytes().data(), second.bytes().size(), 200, ring.start(),
                                   ring.end(), ring.at(100)));
  const std::vector<int16_t> got = Samples(ring.Read(100, 200));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[firstBlock + i], 1) << i;
}

TEST(TransformAudio, BadPayloadsGiveSilenceAndStayInBounds) {
  for (bool cosine : {false, true}) {
    const TransformTrack t{44100, 2, cosine};
    std::mt19937 rng(4);
    BitWriter out;
    test::WriteBlock(t, test::RandomBlock(t, rng), out);
    test::WriteBlock(t, test::RandomBlock(t, rng), out);
    const std::vector<uint8_t> good = out.bytes();
    const uint32_t p = t.DeliveredBytes();

    // Cut inside the second block: the first block's sound, then silence.
    DecoderPtr d = MakeDecoder(t);
    Ring ring(32768);
    EXPECT_FALSE(TransformDecodeChunk(d.get(), good.data(), good.size() - 5, 2 * p, ring.start(), ring.end(),
                                      ring.at(30000)));
    EXPECT_TRUE(ring.GuardsIntact());
    EXPECT_EQ(ring.Read(30000 + p, p), std::vector<uint8_t>(p, 0));
    EXPECT_NE(ring.Read(30000, p), std::vector<uint8_t>(p, 0));

    // Empty payloads and random bytes: false, silence, no stray writes.
    EXPECT_FALSE(TransformDecodeChunk(d.get(), nullptr, 0, 64, ring.start(), ring.end(), ring.start()));
    EXPECT_EQ(ring.Read(0, 64), std::vector<uint8_t>(64, 0));
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<uint8_t> junk(rng() % 3000);
      for (auto& b : junk) b = static_cast<uint8_t>(rng());
      (void)TransformDecodeChunk(d.get(), junk.data(), junk.size(), 4 * p, ring.start(), ring.end(), ring.at(rng()));
      EXPECT_TRUE(ring.GuardsIntact());
    }
  }
}

}  // namespace
}  // namespace zanth
