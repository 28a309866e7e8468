#include <gtest/gtest.h>

#include <random>

#include "decoder/bit_reader.h"
#include "decoder/transform_bands.h"
#include "qelutil/sound/sound_writer.h"
#include "qelutil/sound/transform_encoder.h"
#include "tests/soundwriter/sound_test_files.h"

namespace zanth::test {

using namespace qel::sound;
namespace {

struct TransformCase {
  uint32_t rate, channels;
  TransformVariant variant;
  int level;
};

class TransformBlocks : public ::testing::TestWithParam<TransformCase> {};

// What the encoder means to send is what the decoder reads: every
// coefficient of every coded channel, bit for bit, and each block ends on the
// word where the decoder expects the next.
TEST_P(TransformBlocks, DecoderReadsTheIntendedCoefficients) {
  const TransformCase c = GetParam();
  TransformEncoder encoder(c.rate, c.channels, c.variant, c.level);
  const std::vector<int16_t> music = MusicLike(c.rate, c.channels, 0.5, 3);
  const uint32_t n = encoder.transformLength();
  const transform::BandLayout bands =
      transform::MakeBandLayout(c.variant == TransformVariant::kFourier ? c.rate * c.channels : c.rate, n);
  for (size_t start = 0; start + encoder.blockValues() <= music.size(); start += encoder.hopValues() * 3) {
    std::vector<uint8_t> block;
    std::vector<float> intended;
    encoder.EncodeBlock(music.data() + start, block, &intended);
    ASSERT_EQ(block.size() % 4, 0u);
    BitReader bits(block.data(), block.size());
    if (c.variant == TransformVariant::kCosine) (void)bits.ReadBits(2);
    std::vector<float> coef(n);
    for (uint32_t ch = 0; ch < encoder.codedChannels(); ++ch) {
      ASSERT_TRUE(transform::ReadChannelCoefficients(bits, bands, n, coef.data()));
      for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(coef[i], intended[ch * n + i]) << "channel " << ch << " index " << i;
    }
    EXPECT_EQ((bits.bitPosition() + 31) / 32 * 4, block.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TransformBlocks,
                         ::testing::Values(TransformCase{11025, 1, TransformVariant::kCosine, 1},
                                           TransformCase{22050, 2, TransformVariant::kCosine, 5},
                                           TransformCase{44100, 2, TransformVariant::kCosine, 9},
                                           TransformCase{8000, 1, TransformVariant::kFourier, 3},
                                           TransformCase{22050, 2, TransformVariant::kFourier, 7},
                                           TransformCase{48000, 1, TransformVariant::kCosine, 4}));

struct LevelResult {
  double snr;
  size_t bytes;
};

LevelResult CodeAtLevel(const std::string& path, int level, const std::vector<int16_t>& original) {
  CSFileOptions options;
  options.settings.lossyLevel = level;
  CSFile* writer = CSFileOpen(path, options, nullptr);
  EXPECT_NE(writer, nullptr);
  if (!writer) return {};
  const uint32_t descriptor = CSFileTrackFormat(writer);
  EXPECT_EQ(descriptor & 0x08000000u, 0x08000000u);  // transform-coded
  const auto chunks = CollectChunks(writer, 60, 6667);
  CSFileClose(writer);
  TrackDecoder decoder(descriptor);
  std::vector<uint8_t> decoded;
  size_t bytes = 0;
  for (const auto& chunk : chunks) {
    decoder.Decode(chunk, decoded);
    bytes += chunk.size();
  }
  EXPECT_EQ(decoded.size(), original.size() * 2);
  return {SnrDb(original, ToValues(decoded)), bytes};
}

// Each lossier level gives a lower signal-to-noise ratio and fewer bytes;
// the nearly transparent level is well above 30 dB.
TEST(TransformLevels, QualityFallsAndSizeShrinksFromLevel1To9) {
  for (uint32_t channels : {1u, 2u}) {
    const std::vector<int16_t> music = MusicLike(22050, channels, 3.0, 7);
    const std::string path = WriteScratch("levels" + std::to_string(channels) + ".wav",
                                          WavImage(ToBytes(music), 22050, 16, channels));
    LevelResult previous{1000.0, ~size_t{0}};
    for (int level = 1; level <= 9; ++level) {
      const LevelResult r = CodeAtLevel(path, level, music);
      SCOPED_TRACE("channels " + std::to_string(channels) + " level " + std::to_string(level));
      EXPECT_LT(r.snr, previous.snr);
      EXPECT_LT(r.bytes, previous.bytes);
      if (level == 1) {
        EXPECT_GT(r.snr, 30.0);
      }
      previous = r;
    }
  }
}

// 8-bit input becomes a 16-bit transform track; the sound still comes
// through (the writer widens it exactly before coding).
TEST(TransformLevels, EightBitInputMakesASixteenBitTrack) {
  std::vector<int16_t> music = MusicLike(11025, 1, 1.5, 2);
  std::vector<uint8_t> pcm8;
  for (int16_t& v : music) {
    pcm8.push_back(static_cast<uint8_t>((v >> 8) + 128));
    v = static_cast<int16_t>((v >> 8) * 256);
  }
  const std::string path = WriteScratch("eight.wav", WavImage(pcm8, 11025, 8, 1));
  CSFileOptions options;
  options.settings.lossyLevel = 2;
  CSFile* writer = CSFileOpen(path, options, nullptr);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(CSFileGetFormat(writer).bits, 16u);
  EXPECT_NE(CSFileTrackFormat(writer) & 0x20000000u, 0u);
  CSFileClose(writer);
  EXPECT_GT(CodeAtLevel(path, 2, music).snr, 20.0);
}

// A chunk holds only the blocks its own length needs: taking away its last
// word makes it fail, and it never leans on bytes of the next chunk.
TEST(TransformChunks, NoChunkReachesPastItsOwnBytes) {
  const std::vector<int16_t> music = MusicLike(22050, 2, 2.0, 5);
  const std::string path = WriteScratch("chunks.wav", WavImage(ToBytes(music), 22050, 16, 2));
  CSFileOptions options;
  options.settings.lossyLevel = 4;
  CSFile* writer = CSFileOpen(path, options, nullptr);
  ASSERT_NE(writer, nullptr);
  const uint32_t descriptor = CSFileTrackFormat(writer);
  const auto chunks = CollectChunks(writer, 40, 3333);  // 30 frames a second: chunks smaller than a block
  CSFileClose(writer);
  TrackDecoder whole(descriptor);
  std::vector<uint8_t> decoded;
  size_t emptyPayloads = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    // A copy of the decoder state so far, fed the chunk without its last word.
    TrackDecoder shortened(descriptor);
    std::vector<uint8_t> ignored;
    for (size_t j = 0; j < i; ++j) shortened.Decode(chunks[j], ignored);
    whole.Decode(chunks[i], decoded);
    if (chunks[i].size() == 8) {
      ++emptyPayloads;
      continue;
    }
    std::vector<uint8_t> cut(chunks[i].begin(), chunks[i].end() - 4);
    const uint32_t length = static_cast<uint32_t>(cut.size());
    std::memcpy(cut.data(), &length, 4);
    EXPECT_THROW(shortened.Decode(cut, ignored), std::runtime_error) << "chunk " << i;
  }
  EXPECT_GT(emptyPayloads, 0u);  // some chunks live on what the block before left
  EXPECT_GT(SnrDb(music, ToValues(decoded)), 15.0);
}

}  // namespace
}  // namespace zanth::test
