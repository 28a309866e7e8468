// Run cutting, run forming order, the run stream and the palette chunk.
#include <gtest/gtest.h>

#include <random>

#include "compressor/palette_chunk.h"
#include "compressor/rate_control.h"
#include "compressor/runs.h"
#include "decoder/palette_chunk.h"
#include "qelutil/qel_file.h"
#include "tests/support/temp_dir.h"

namespace zanthc {
namespace {

// NextPiece cuts off the largest table length that fits in what is left. For 100, the largest is
// 59, because the next one up is 128, so 100 becomes 59 then 41. Lengths 1 to 59 use index
// length-1.
TEST(RunLength, PiecesTakeTheLargestTableLength) {
  struct Case {
    uint32_t length;
    std::vector<uint32_t> pieces;
    std::vector<uint8_t> indices;
  };
  const Case cases[] = {
      {1, {1}, {0}},
      {58, {58}, {57}},
      {59, {59}, {58}},
      {100, {59, 41}, {58, 40}},
      {127, {59, 59, 9}, {58, 58, 8}},
      {128, {128}, {59}},
      {2100, {2048, 52}, {63, 51}},
      {5000, {2048, 2048, 512, 256, 128, 8}, {63, 63, 61, 60, 59, 7}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> pieces;
    std::vector<uint8_t> indices;
    // Each piece is at most the remaining length, so subtracting it never wraps and the loop ends
    // at exactly zero.
    for (uint32_t left = c.length; left;) {
      const Piece p = NextPiece(left);
      pieces.push_back(p.length);
      indices.push_back(p.index);
      left -= p.length;
    }
    EXPECT_EQ(pieces, c.pieces) << c.length;
    EXPECT_EQ(indices, c.indices) << c.length;
    // PieceCount must give the same number of pieces as the cutting loop.
    EXPECT_EQ(PieceCount(c.length), c.pieces.size());
  }
}

TEST(RunForming, FullThenSolidThenSkipThenTwoColourAtEveryPoint) {
  // A two-colour word carries its colours in the high half and its pattern in the low 16 bits,
  // here 0x0F0F.
  const uint32_t two = 7u << 24 | 3u << 16 | 0x0F0F;
  const uint32_t zeroPattern = 7u << 24 | 3u << 16;  // a two-colour word with pattern 0 is a full block
  // The word 0 at index 6 and zeroPattern at index 7 are both full blocks, so they join into one
  // full run of 2. The two-colour word at 9 stays alone because a skip follows it.
  const std::vector<uint32_t> words = {0x8005, 0x8005, 0x8009, kWordSkip, two,  two,
                                       0,      zeroPattern, 0x8009, two, kWordSkip};
  const std::vector<zanthc::Run> runs = FormRuns(words.data(), static_cast<uint32_t>(words.size()));
  struct Expected {
    uint32_t first, length;
    uint8_t kind, colour;
  };
  // At 0: solid 5 x2; at 2: solid 9, skip, two-colour x2; at 6: full x2, solid 9,
  // then no skip, two-colour; at 10: skip.
  const Expected expected[] = {{0, 2, 3, 5}, {2, 1, 3, 9}, {3, 1, 2, 0}, {4, 2, 0, 0}, {6, 2, 1, 0},
                               {8, 1, 3, 9}, {9, 1, 0, 0}, {10, 1, 2, 0}};
  ASSERT_EQ(runs.size(), std::size(expected));
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].first, expected[i].first) << i;
    EXPECT_EQ(runs[i].length, expected[i].length) << i;
    EXPECT_EQ(runs[i].kind, expected[i].kind) << i;
    // Only solid runs (kind 3) carry a colour, so the colour is compared for those alone.
    if (runs[i].kind == 3) {
      EXPECT_EQ(runs[i].colour, expected[i].colour) << i;
    }
  }
}

TEST(RunStream, SecondPassRebuildsTheWordsOfEveryFrame) {
  zthtest::TempDir dir;
  qel::QelFilePtr stream(qel::QelFileCreate(0, dir.File("runs")));
  ASSERT_TRUE(stream);
  Encoders encoders;
  ASSERT_TRUE(encoders.Open());
  std::mt19937 rng(3);
  std::vector<std::vector<uint32_t>> frames;
  const uint32_t count = 3000;  // long runs cut into several pieces
  for (int f = 0; f < 3; ++f) {
    std::vector<uint32_t> words(count);
    uint32_t word = kWordSkip;
    for (auto& w : words) {
      // About one word in 40 starts a new value, so runs often pass 59 and 128 and get cut into
      // several pieces.
      if (rng() % 40 == 0) {
        switch (rng() % 4) {
          case 0: word = kWordFull; break;
          case 1: word = kWordSkip; break;
          case 2: word = kWordSolid + rng() % 256; break;
          // The pattern is kept between 1 and 0x7FFF, so it is never 0. A zero pattern would form
          // as a full block and read back as kWordFull.
          case 3: word = (rng() & 0xFFFF0000u) | (1 + rng() % 0x7FFF); break;
        }
      }
      w = word;
    }
    // Each word stands for a block of 16 bytes; all of them are set to 1.
    std::vector<uint8_t> blocks(count * 16, 1);
    CountFrameSymbols(words.data(), blocks.data(), count, encoders, stream.get());
    frames.push_back(words);
  }
  ASSERT_FALSE(qel::QelFileWriteError(stream.get()));
  // Frames are read back in the order CountFrameSymbols wrote them.
  qel::QelFileSetPos(stream.get(), 0);
  for (const auto& expected : frames) {
    std::vector<uint32_t> words(count);
    ASSERT_TRUE(ReadFrameWords(stream.get(), count, words.data()));
    EXPECT_EQ(words, expected);
  }
  std::vector<uint32_t> more(count);
  EXPECT_FALSE(ReadFrameWords(stream.get(), count, more.data())) << "the stream ends after the last frame";
}

// The palette the decoder builds from a chunk, given what it held before.
void Apply(const std::vector<uint8_t>& chunk, uint8_t palette[256][3]) {
  // The first byte counts the chunk in 4-byte units, itself included, and the decoder gets the
  // bytes after it.
  ASSERT_EQ(chunk.size() % 4, 0u);
  ASSERT_EQ(chunk[0] * 4u, chunk.size());
  ASSERT_EQ(zanth::ApplyPaletteChunk(chunk.data() + 1, chunk.size() - 1, palette), zanth::PaletteStatus::kOk);
}

TEST(PaletteChunk, UnchangedPaletteGivesNoChunk) {
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> chunk;
  // The third argument allows a chunk that builds on the last palette; passing false asks for a
  // key chunk that spells out every entry.
  EXPECT_FALSE(EncodePaletteChunk(palette, palette, true, chunk));
  EXPECT_TRUE(chunk.empty());
}

TEST(PaletteChunk, FirstFrameKeepsBlackEntries) {
  const uint8_t zeros[768] = {};
  uint8_t now[768] = {};
  now[30] = 255, now[31] = 64, now[32] = 8;  // entry 10
  std::vector<uint8_t> chunk;
  ASSERT_TRUE(EncodePaletteChunk(zeros, now, true, chunk));
  // Components are stored as 6 bits. 255, 64 and 8 shifted right by 2 give 63, 16 and 2. The first
  // byte, 2, says the chunk is 8 bytes long.
  EXPECT_EQ(chunk, (std::vector<uint8_t>{2, 0x89, 63, 16, 2, 0xFF, 0x80 | 116, 0}));
}

TEST(PaletteChunk, MovedEntriesBecomeCopyRunsOfAtMost64) {
  uint8_t last[768] = {}, now[768] = {};
  for (int i = 100; i < 170; ++i) last[3 * i] = static_cast<uint8_t>(i), last[3 * i + 1] = 1;
  std::copy(last, last + 768, now);
  // Bytes 300 to 509 hold entries 100 to 169, which now fill entries 0 to 69.
  std::copy(last + 300, last + 510, now);  // entries 0..69 take 100..169
  std::vector<uint8_t> chunk;
  ASSERT_TRUE(EncodePaletteChunk(last, now, true, chunk));
  // The copy from 100 goes on through the black entries after 169 (they
  // match black entries 70..99): 100 entries, as 64 + 36; the rest is kept.
  EXPECT_EQ(chunk, (std::vector<uint8_t>{2, 0x7F, 100, 0x40 | 35, 164, 0xFF, 0x80 | 27, 0}));
}

TEST(PaletteChunk, KeyFramesSpellOutEveryEntry) {
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> chunk;
  ASSERT_TRUE(EncodePaletteChunk(palette, palette, false, chunk));
  // 1 count byte plus 768 components makes 769, padded to 772, which is 193 units of 4.
  ASSERT_EQ(chunk.size(), 772u);
  EXPECT_EQ(chunk[0], 193);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(chunk[1 + i], palette[i] >> 2);
}

TEST(PaletteChunk, DecoderBuildsTheNewPaletteFromAnyOldOne) {
  std::mt19937 rng(9);
  for (int trial = 0; trial < 300; ++trial) {
    uint8_t last[768], now[768];
    // Few colour values, so that keeps and copies are frequent.
    for (auto& c : last) c = static_cast<uint8_t>((rng() % 3) * 100);
    for (int i = 0; i < 256; ++i) {
      const int source = rng() % 3 == 0 ? static_cast<int>(rng() % 256) : i;
      for (int c = 0; c < 3; ++c) now[3 * i + c] = rng() % 5 == 0 ? static_cast<uint8_t>(rng()) : last[3 * source + c];
    }
    // Every seventh trial asks for a key chunk.
    const bool key = trial % 7 == 0;
    uint8_t shown[256][3];
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) shown[i][c] = zanth::ExpandComponent(last[3 * i + c] >> 2);
    std::vector<uint8_t> chunk;
    // No chunk means nothing changed, so there is nothing to apply or check.
    if (!EncodePaletteChunk(last, now, !key, chunk)) continue;
    Apply(chunk, shown);
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(shown[i][c], zanth::ExpandComponent(now[3 * i + c] >> 2)) << trial;
  }
}

}  // namespace
}  // namespace zanthc
