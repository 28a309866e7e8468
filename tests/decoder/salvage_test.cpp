// Damaged and cut-short films opened for salvage: every whole frame plays as
// in the undamaged film, a damaged frame ends the film or, with restart
// points, play resumes at the next one; the report says what was found.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "decoder/zanth_seek.h"
#include "tests/decoder/test_files.h"

using namespace zthtest;

namespace {

// Every film has this many frames, and the tests index records and reference pictures by frame
// number up to this count.
constexpr uint32_t kFrames = 40;

// Each frame is the same pattern image (colours 0 to 5) with row f % 16 painted in colour 7 + f %
// 4, so neighbouring frames differ and a frame shown in the wrong place does not match. Frames 0,
// 8, 16 and so on carry a palette. Restart points fall on multiples of restartEvery but never on
// frame 0, and 0 gives none.
std::vector<uint8_t> MakeFilm(uint32_t restartEvery) {
  Movie m;
  m.width = 32;
  m.height = 16;
  for (uint32_t f = 0; f < kFrames; ++f) {
    std::vector<uint8_t> image = PatternImage(32, 16, 5, 6);
    for (uint32_t x = 0; x < 32; ++x) image[(f % 16) * 32 + x] = static_cast<uint8_t>(7 + f % 4);
    m.images.push_back(image);
    m.palettes.push_back(f % 8 == 0 ? TestPalette(f + 1) : std::vector<std::array<uint8_t, 3>>{});
    m.restartPoints.push_back(restartEvery && f && f % restartEvery == 0);
  }
  return EncodeMovie(m);
}

struct Layout {
  uint64_t records = 0;             // offset of record 0
  std::vector<uint64_t> offsets;    // of each record
};

// The record count n is the word at 12 plus the low bit of the word at 20. After n words at 104
// come n single bytes, then a gap as long as the word at 52, then the records back to back. Each
// record's length is its word with the low two bits cleared.
Layout LayoutOf(const std::vector<uint8_t>& file) {
  auto u32 = [&file](size_t at) {
    uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  Layout l;
  const uint32_t n = u32(12) + (u32(20) & 1);
  l.records = 104 + uint64_t{n} * 5 + u32(52);
  uint64_t at = l.records;
  for (uint32_t k = 0; k < n; ++k) {
    l.offsets.push_back(at);
    at += u32(104 + 4 * k) & ~3u;
  }
  return l;
}

// Record k claims a sound chunk for track 6 whose length runs past the
// record: its tables and its chunks disagree.
void BreakRecord(std::vector<uint8_t>& file, uint32_t k) {
  const Layout l = LayoutOf(file);
  const uint32_t n = static_cast<uint32_t>(l.offsets.size());
  // Sets the top bit of record k's byte in the byte table that follows the n words.
  file[104 + size_t{n} * 4 + k] |= 0x80;
  uint64_t chunkAt = l.offsets[k];
  // When that byte's low bit is set, the spoiled bytes lie past the record's first byte times
  // four; otherwise they are the record's first four bytes.
  if (file[104 + size_t{n} * 4 + k] & 1) chunkAt += size_t{file[chunkAt]} * 4;
  std::memset(file.data() + chunkAt, 0xFF, 4);
}

// Every frame's picture, in order, through `count` frames.
std::vector<std::vector<uint8_t>> PlayInOrder(Zanth* z, uint32_t count) {
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<uint8_t> buffer;
  for (uint32_t f = 0; f < count; ++f) {
    pictures.push_back(DecodeTo8Bit(z, buffer));
    ZanthAdvance(z);
  }
  ZanthSetOutput(z, 0, 0, 0, 0, nullptr, 0);  // the buffer goes with this call
  return pictures;
}

}  // namespace

TEST(Salvage, FilmsCutAtEveryTenthPlayTheirWholeFrames) {
  const std::vector<uint8_t> whole = MakeFilm(0);
  auto full = OpenImage(whole);
  const auto reference = PlayInOrder(full.get(), kFrames);
  const Layout l = LayoutOf(whole);
  for (int tenth = 1; tenth <= 9; ++tenth) {
    // The cut is at a tenth of the file size, so records are cut wherever those points fall.
    const size_t cut = whole.size() * tenth / 10;
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
    EXPECT_FALSE(OpenImage(part)) << "cut at " << tenth << "/10 opens without salvage";
    auto z = OpenImage(part, kZanthOpenSalvage);
    uint32_t wholeFrames = 0;
    // A frame is whole when its record ends at or before the cut; record k ends where k + 1
    // starts, and the last at the file's end. A cut inside record 5 gives five whole frames.
    while (wholeFrames < kFrames && (wholeFrames + 1 < kFrames ? l.offsets[wholeFrames + 1] : whole.size()) <= cut)
      ++wholeFrames;
    // A cut inside record 0 leaves nothing to play, so even a salvage open must fail.
    if (wholeFrames == 0) {
      EXPECT_FALSE(z) << "cut at " << tenth << "/10 leaves no frame";
      continue;
    }
    ASSERT_TRUE(z) << "cut at " << tenth << "/10";
    ZanthVerify(z.get());
    const ZanthDamageReport report = ZanthDamage(z.get());
    EXPECT_EQ(report.damaged, 1u);
    EXPECT_EQ(report.framesInFile, kFrames);
    EXPECT_EQ(report.playableFrames, wholeFrames);
    // The reason counts frames from 1, so the first incomplete frame is wholeFrames + 1.
    EXPECT_EQ(std::string(report.reason),
              "the file ends inside frame " + std::to_string(wholeFrames + 1) + " of " + std::to_string(kFrames));
    const auto pictures = PlayInOrder(z.get(), wholeFrames);
    for (uint32_t f = 0; f < wholeFrames; ++f) ASSERT_EQ(pictures[f], reference[f]) << "frame " << f;
  }
}

TEST(Salvage, PlayResumesAtTheRestartPointAfterADamagedFrame) {
  const std::vector<uint8_t> intact = MakeFilm(10);
  auto full = OpenImage(intact);
  const auto reference = PlayInOrder(full.get(), kFrames);
  std::vector<uint8_t> file = intact;
  // Record 13 is frame 14 counted from 1. The next restart point is frame 20, so frames 13 to 19
  // are lost: 33 remain, and shown frame f from 13 on is reference frame f + 7.
  BreakRecord(file, 13);
  // Found by the pass or by play itself, the result is the same.
  for (const bool verifyFirst : {true, false}) {
    auto z = OpenImage(file, kZanthOpenSalvage | kZanthOpenNeverSkip);
    ASSERT_TRUE(z);
    if (verifyFirst) ZanthVerify(z.get());
    const auto pictures = PlayInOrder(z.get(), kFrames - 7);
    for (uint32_t f = 0; f < kFrames - 7; ++f)
      ASSERT_EQ(pictures[f], reference[f < 13 ? f : f + 7]) << "frame " << f << (verifyFirst ? " after the pass" : "");
    EXPECT_EQ(z->header.frameCount, kFrames - 7);
    const ZanthDamageReport report = ZanthDamage(z.get());
    EXPECT_EQ(std::string(report.reason).rfind("frame 14 of 40 is damaged", 0), 0u) << report.reason;
  }
  // Without salvage the film plays up to the damage and then shows no more.
  auto strict = OpenImage(file, kZanthOpenNeverSkip);
  ASSERT_TRUE(strict);
  // Fourteen frames reach the damaged record, which is where the strict handle records its error.
  PlayInOrder(strict.get(), 14);
  EXPECT_EQ(strict->readError, kZanthCorruptData);
}

TEST(Salvage, ADamagedFrameWithoutRestartPointEndsTheFilm) {
  std::vector<uint8_t> file = MakeFilm(0);
  auto full = OpenImage(file);
  const auto reference = PlayInOrder(full.get(), kFrames);
  // Without restart points nothing after record 21 can play, so only frames 0 to 20 remain.
  BreakRecord(file, 21);
  auto z = OpenImage(file, kZanthOpenSalvage | kZanthOpenNeverSkip);
  ASSERT_TRUE(z);
  // An exact seek past the damage finds it and lands on the last whole frame.
  std::vector<uint8_t> buffer(32 * 16);
  ZanthSetOutput(z.get(), 0, 0, 32, 16, buffer.data(), 0);
  // The seek to frame 30 must still succeed and stop at the last whole frame, 20.
  ASSERT_TRUE(ZanthSeekExact(z.get(), 30));
  ZanthDecodeFrame(z.get());
  EXPECT_EQ(z->header.frameCount, 21u);
  EXPECT_EQ(z->currentFrame, 20u);
  EXPECT_EQ(buffer, reference[20]);
}

TEST(Salvage, FlippedBytesNeverCrashAndKeepTheFramesBeforeThem) {
  const std::vector<uint8_t> intact = MakeFilm(8);
  auto full = OpenImage(intact);
  const auto reference = PlayInOrder(full.get(), kFrames);
  const Layout l = LayoutOf(intact);
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> file = intact;
    // The flipped byte always lies inside the records, never in the tables before them.
    const size_t at = l.records + random() % (file.size() - l.records);
    file[at] ^= static_cast<uint8_t>(1u << (random() % 8));
    uint32_t damagedRecord = 0;
    while (damagedRecord + 1 < l.offsets.size() && l.offsets[damagedRecord + 1] <= at) ++damagedRecord;
    auto z = OpenImage(file, kZanthOpenSalvage | kZanthOpenNeverSkip);
    // Only damage inside record 0 may make the open fail.
    ASSERT_TRUE(z || damagedRecord == 0);
    if (!z) continue;
    ZanthVerify(z.get());
    const uint32_t playable = z->header.frameCount;
    ASSERT_LE(playable, kFrames);
    const auto pictures = PlayInOrder(z.get(), playable);
    // Frames before the damaged record must match; later ones may differ or be dropped.
    for (uint32_t f = 0; f < std::min(playable, damagedRecord); ++f)
      ASSERT_EQ(pictures[f], reference[f]) << "byte " << at << ", frame " << f;
    // Exact seeks to every fifth playable frame must all succeed.
    for (uint32_t f = 0; f < playable; f += 5) ASSERT_TRUE(ZanthSeekExact(z.get(), f));
  }
}
