// The handle: the ways of opening, looping through the ring frame or back to
// frame 0, seeking, streaming against load-all, statistics, and files that
// are truncated or corrupt.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "decoder/frame_stream.h"
#include "platform/files.h"
#include "tests/decoder/test_files.h"

using namespace zthtest;

namespace {

Movie SmallMovie(int frames, bool ring, uint32_t w = 16, uint32_t h = 16) {
  Movie m;
  m.width = w;
  m.height = h;
  m.ringFrame = ring;
  for (int i = 0; i < frames; ++i) {
    m.images.push_back(PatternImage(w, h, 100 + i));
    m.palettes.push_back(i == 0 || i == 2 ? TestPalette(i) : std::vector<std::array<uint8_t, 3>>{});
  }
  return m;
}

struct Snapshot {
  uint32_t frame;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
  uint32_t paletteChanged;
};

// Plays n frames in playback order, keeping what each showed.
std::vector<Snapshot> Play(Zanth* z, int n) {
  std::vector<Snapshot> out;
  std::vector<uint8_t> buffer(size_t{z->header.width} * z->header.height, 0);
  ZanthSetOutput(z, 0, 0, z->header.width, z->header.height, buffer.data(), 0);
  for (int i = 0; i < n; ++i) {
    if (i) ZanthAdvance(z);
    const uint32_t changed = z->paletteChanged;
    ZanthDecodeFrame(z);
    out.push_back({z->currentFrame, buffer, std::vector<uint8_t>(&z->palette[0][0], &z->palette[0][0] + 768), changed});
  }
  return out;
}

// Frame, palette and pixels after each of a fixed list of seeks.
std::vector<std::vector<uint8_t>> Seeks(Zanth* z) {
  std::vector<std::vector<uint8_t>> out;
  std::vector<uint8_t> buffer(size_t{z->header.width} * z->header.height, 0);
  ZanthSetOutput(z, 0, 0, z->header.width, z->header.height, buffer.data(), 0);
  for (uint32_t target : {30u, 2u, 41u, 7u, 8u, 1u, 40u}) {
    ZanthSeek(z, target);
    EXPECT_EQ(z->currentFrame, target - 1);
    ZanthDecodeFrame(z);
    out.push_back(std::vector<uint8_t>(&z->palette[0][0], &z->palette[0][0] + 768));
    out.push_back(buffer);
  }
  return out;
}

std::vector<uint8_t> Expanded(const std::vector<std::array<uint8_t, 3>>& p) {
  std::vector<uint8_t> out;
  for (const auto& e : p)
    for (uint8_t c : e) out.push_back(static_cast<uint8_t>((c << 2) | (c >> 4)));
  return out;
}

}  // namespace

TEST(Handle, RingFrameLoopsToFrameOne) {
  const Movie m = SmallMovie(3, true);
  auto z = OpenImage(EncodeMovie(m));
  ASSERT_TRUE(z);
  EXPECT_EQ(z->header.frameCount, 3u);
  EXPECT_EQ(z->paletteChanged, 1u);
  const std::vector<Snapshot> shots = Play(z.get(), 9);
  const uint32_t order[] = {0, 1, 2, 3, 1, 2, 3, 1, 2};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(shots[i].frame, order[i]) << i;
    const int image = order[i] == 3 ? 0 : static_cast<int>(order[i]);
    EXPECT_EQ(shots[i].pixels, m.images[image]) << i;
  }
  // The ring frame brings back frame 0's palette.
  EXPECT_EQ(shots[3].palette, Expanded(m.palettes[0]));
  EXPECT_EQ(shots[4].palette, Expanded(m.palettes[0]));
}

TEST(Handle, WithoutRingFramePlaybackRestartsAtFrameZeroOnBlack) {
  Movie m = SmallMovie(3, false);
  auto z = OpenImage(EncodeMovie(m));
  ASSERT_TRUE(z);
  const std::vector<Snapshot> shots = Play(z.get(), 7);
  const uint32_t order[] = {0, 1, 2, 0, 1, 2, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(shots[i].frame, order[i]);
    EXPECT_EQ(shots[i].pixels, m.images[order[i]]);
  }
  // Frame 0 builds on a cleared palette, so the file's frame-2 colours are
  // gone; it reports a change since frame 2's palette was the last applied.
  EXPECT_EQ(shots[3].palette, Expanded(m.palettes[0]));
  EXPECT_EQ(shots[3].paletteChanged, 1u);

  // One frame only: frame 0 over and over; its palette counts as applied.
  auto one = OpenImage(EncodeMovie(SmallMovie(1, false)));
  ASSERT_TRUE(one);
  const std::vector<Snapshot> again = Play(one.get(), 3);
  EXPECT_EQ(again[0].paletteChanged, 1u);
  EXPECT_EQ(again[1].frame, 0u);
  EXPECT_EQ(again[1].paletteChanged, 0u);
  EXPECT_EQ(again[2].palette, again[0].palette);
}

TEST(Handle, SeekIsOneBasedAndIgnoresTheCurrentFrame) {
  const Movie m = SmallMovie(4, true);
  auto z = OpenImage(EncodeMovie(m));
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer;
  DecodeTo8Bit(z.get(), buffer);
  ZanthSeek(z.get(), 3);
  EXPECT_EQ(z->currentFrame, 2u);
  EXPECT_EQ(z->paletteChanged, 1u);
  ZanthDecodeFrame(z.get());
  ZanthSeek(z.get(), 3);  // current: nothing happens
  EXPECT_EQ(z->paletteChanged, 1u);
  ZanthSeek(z.get(), 0);
  EXPECT_EQ(z->currentFrame, 0u);
  ZanthSeek(z.get(), 3);
  // Back on the frame whose palette was last applied: no change reported.
  EXPECT_EQ(z->paletteChanged, 0u);
  ZanthSeek(z.get(), 1);
  EXPECT_EQ(z->currentFrame, 0u);
  ZanthSeek(z.get(), 5);  // the ring frame
  EXPECT_EQ(z->currentFrame, 4u);
  ZanthSeek(z.get(), 99);  // beyond: as advancing past the ring frame
  EXPECT_EQ(z->currentFrame, 1u);
}

TEST(Handle, EveryWayOfOpeningDecodesTheSame) {
  // Large enough to be streamed through a small ring.
  Movie m = SmallMovie(40, true, 64, 48);
  const std::vector<uint8_t> file = EncodeMovie(m);
  auto image = OpenImage(file);
  ASSERT_TRUE(image);
  const std::vector<Snapshot> reference = Play(image.get(), 50);
  const std::vector<std::vector<uint8_t>> seekReference = Seeks(image.get());

  TempFile plain(file);
  TempFile embedded(file, 1000);  // inside a larger file, at an unaligned offset
  ZanthHandle streamed(ZanthOpen(plain.path(), 0, 8192));
  ASSERT_TRUE(streamed);
  EXPECT_EQ(streamed->openFlags & kZanthOpenLoadAll, 0u);
  ZanthHandle loaded(ZanthOpen(plain.path(), kZanthOpenLoadAll));
  ASSERT_TRUE(loaded);
  const platform::FileDescriptor fd = platform::OpenFile(embedded.path(), O_RDONLY);
  ASSERT_TRUE(fd);
  ASSERT_TRUE(platform::SetFilePosition(fd.get(), 1000));
  ZanthHandle byHandle(ZanthOpen(ZanthSource::File(fd.get()), kZanthOpenFillReadAhead, 8192));
  ASSERT_TRUE(byHandle);
  EXPECT_NE(byHandle->openFlags & kZanthOpenFileHandle, 0u);
  Zanth memory;
  std::memset(&memory, 0xCD, sizeof memory);
  ZanthHandle caller(ZanthOpen(ZanthSource::Image(file.data(), file.size()), 0, kZanthReadAheadAuto, &memory));
  ASSERT_EQ(caller.get(), &memory);

  for (Zanth* z : {streamed.get(), loaded.get(), byHandle.get(), caller.get()}) {
    const std::vector<Snapshot> shots = Play(z, 50);
    for (size_t i = 0; i < shots.size(); ++i) {
      ASSERT_EQ(shots[i].frame, reference[i].frame);
      ASSERT_EQ(shots[i].pixels, reference[i].pixels) << i;
      ASSERT_EQ(shots[i].palette, reference[i].palette);
    }
    // Seeks in both directions, within and outside the read-ahead.
    EXPECT_TRUE(Seeks(z) == seekReference);
    EXPECT_EQ(z->readError, 0u);
  }
  caller.reset();
  EXPECT_EQ(memory.internal, nullptr);
}

TEST(Handle, StreamedReadsStartOnFileBlockBoundaries) {
  // Frame record 0 rarely starts on a 4096-byte boundary of the file; the
  // open reads up to the next boundary first, so every later read is aligned.
  const std::vector<uint8_t> file = EncodeMovie(SmallMovie(40, true, 64, 48));
  uint32_t frameCount, treeBlockSize;
  std::memcpy(&frameCount, file.data() + 12, 4);
  std::memcpy(&treeBlockSize, file.data() + 52, 4);
  const uint64_t dataOffset = 104 + uint64_t{frameCount + 1} * 5 + treeBlockSize;
  for (const size_t prefix : {size_t{0}, size_t{1000}}) {
    ASSERT_NE((prefix + dataOffset) % 4096, 0u);
    TempFile f(file, prefix);
    const platform::FileDescriptor fd = platform::OpenFile(f.path(), O_RDONLY);
    ASSERT_TRUE(fd);
    ASSERT_TRUE(platform::SetFilePosition(fd.get(), prefix));
    {
      ZanthHandle z(ZanthOpen(ZanthSource::File(fd.get()), 0, 8192));
      ASSERT_TRUE(z);
      ASSERT_EQ(z->openFlags & kZanthOpenLoadAll, 0u);
      // Header, tables and trees, then whole blocks of the file.
      EXPECT_EQ((prefix + z->stats.bytesRead) % 4096, 0u) << prefix;
      std::vector<uint8_t> buffer;
      for (int i = 0; i < 5; ++i) {
        DecodeTo8Bit(z.get(), buffer);
        ZanthAdvance(z.get());
        EXPECT_EQ((prefix + z->stats.bytesRead) % 4096, 0u) << prefix << " frame " << i;
      }
      EXPECT_EQ(z->readError, 0u);
    }
  }
}

TEST(Handle, AutomaticReadAheadLoadsSmallFilesWhole) {
  // Frame records of 14000 bytes in all: the ring would be 12288 bytes, not
  // less than four fifths of the file, so it is loaded whole.
  FileSpec spec;
  VideoStream s;
  s.Run(2, 63);
  const VideoTrees trees = VideoTrees::For({s});
  spec.treeBlock = trees.Block();
  spec.treeSizes = trees.SizeFields();
  for (int i = 0; i < 10; ++i) {
    FrameSpec f;
    f.video = trees.Encode(s);
    f.video.resize(1400);
    spec.frames.push_back(f);
  }
  TempFile small(WriteFile(spec));
  ZanthHandle z(ZanthOpen(small.path(), 0));
  ASSERT_TRUE(z);
  EXPECT_NE(z->openFlags & kZanthOpenLoadAll, 0u);
  for (FrameSpec& f : spec.frames) f.video.resize(4000);
  TempFile big(WriteFile(spec));
  ZanthHandle zb(ZanthOpen(big.path(), 0));
  ASSERT_TRUE(zb);
  EXPECT_EQ(zb->openFlags & kZanthOpenLoadAll, 0u);
}

TEST(Handle, StatisticsOfTheSizeTable) {
  FileSpec spec;
  VideoStream s;
  s.Run(2, 63);
  const VideoTrees trees = VideoTrees::For({s});
  spec.treeBlock = trees.Block();
  spec.treeSizes = trees.SizeFields();
  spec.frameRate = 250;  // 4 frames per second
  const uint32_t sizes[] = {400, 40, 80, 40, 40, 400, 40, 40, 40, 40};
  for (int i = 0; i < 10; ++i) {
    FrameSpec f;
    f.video = trees.Encode(s);
    f.video.resize(sizes[i]);
    f.sizeFlagBits = i == 5 ? 3 : 0;
    spec.frames.push_back(f);
  }
  auto z = OpenImage(WriteFile(spec));
  ASSERT_TRUE(z);
  EXPECT_EQ(z->largestFrame, 403u);  // flag bits kept
  EXPECT_EQ(z->stats.averageFrameSize, 1160u / 10);
  // Windows of 4 starting at 1..5: {1-4}=200, {2-5}=560, {3-6}=520, ... first largest at 2.
  EXPECT_EQ(z->peakSecondBytes, 560u);
  EXPECT_EQ(z->peakSecondFrame, 3u);
  // Flag bits do not disturb decoding.
  std::vector<uint8_t> buffer;
  for (int i = 0; i < 10; ++i) {
    DecodeTo8Bit(z.get(), buffer);
    ZanthAdvance(z.get());
  }
  EXPECT_EQ(z->readError, 0u);
  EXPECT_EQ(z->stats.framesDecoded, 10u);
}

TEST(Handle, RejectsFilesItCannotUse) {
  const std::vector<uint8_t> good = EncodeMovie(SmallMovie(3, true));
  auto withU32 = [&](size_t offset, uint32_t v) {
    std::vector<uint8_t> f = good;
    std::memcpy(f.data() + offset, &v, 4);
    return f;
  };
  std::vector<uint8_t> badSig = good;
  badSig[3] = '3';
  EXPECT_FALSE(OpenImage(badSig));
  EXPECT_FALSE(OpenImage(withU32(4, 0)));            // width 0
  EXPECT_FALSE(OpenImage(withU32(4, 1u << 20)));     // width beyond the cap
  EXPECT_FALSE(OpenImage(withU32(12, 0)));           // no frames
  EXPECT_FALSE(OpenImage(withU32(12, 0x7FFFFFFF)));  // tables beyond the file
  EXPECT_FALSE(OpenImage(withU32(52, 0x10000000)));  // tree block beyond the file
  EXPECT_FALSE(OpenImage(withU32(56, 16)));          // pattern tree larger than its size field
  EXPECT_FALSE(OpenImage(withU32(104, 0xFFFFFFF0)));  // a frame record beyond the file
  EXPECT_FALSE(ZanthOpen("/nonexistent/file.zth", 0));
  EXPECT_FALSE(ZanthOpen(static_cast<const char*>(nullptr), 0));
  // Opening a track the file does not have still opens the file.
  auto z = OpenImage(good, kZanthOpenAllTracks);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->openFlags & kZanthOpenAllTracks, 0u);
}

TEST(Handle, TruncatedAndDamagedFilesNeverMisbehave) {
  Movie m = SmallMovie(4, true, 24, 20);
  m.zth4 = true;
  const std::vector<uint8_t> good = EncodeMovie(m);
  std::mt19937 rng(11);
  auto exercise = [](const std::vector<uint8_t>& bytes) {
    auto z = OpenImage(bytes);
    if (!z) return;
    std::vector<uint8_t> buffer(size_t{z->header.width} * z->header.height);
    ZanthSetOutput(z.get(), 0, 0, z->header.width, z->header.height, buffer.data(), 0);
    for (int i = 0; i < 8; ++i) {
      ZanthDecodeFrame(z.get());
      while (ZanthNextDirtyRect(z.get(), 0)) {
      }
      ZanthAdvance(z.get());
    }
  };
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    const std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
    exercise(part);
  }
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> bad = good;
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    exercise(bad);
  }
}

TEST(Handle, EveryHeaderFieldIsReadAtItsOffset) {
  std::vector<uint8_t> bytes = EncodeMovie(SmallMovie(3, false));
  // The fields the open does not check get distinct marks.
  auto put = [&](size_t offset, uint32_t v) { std::memcpy(bytes.data() + offset, &v, 4); };
  for (int i = 0; i < 7; ++i) put(24 + 4 * i, 0x1000 + i);
  put(100, 0xABCD0123);
  auto z = OpenImage(bytes);
  ASSERT_TRUE(z);
  const ZanthHeader& h = z->header;
  EXPECT_EQ(std::string(h.signature, 4), "ZTH2");
  auto at = [&](size_t offset) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
  };
  EXPECT_EQ(h.width, at(4));
  EXPECT_EQ(h.height, at(8));
  EXPECT_EQ(h.frameCount, at(12));
  EXPECT_EQ(static_cast<uint32_t>(h.frameRate), at(16));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(h.soundChunkMax[i], 0x1000u + i);
  EXPECT_EQ(h.treeBlockSize, at(52));
  EXPECT_EQ(h.patternTreeSize, at(56));
  EXPECT_EQ(h.pairTreeSize, at(60));
  EXPECT_EQ(h.fullTreeSize, at(64));
  EXPECT_EQ(h.typeTreeSize, at(68));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(h.trackFormat[i], at(72 + 4 * i));
  EXPECT_EQ(h.reserved, 0xABCD0123u);
}

TEST(Handle, AHugeAnnouncedTreeBlockIsRefusedBeforeAnythingIsSized) {
  // The tree block claims nearly 4 GiB, and the (sparse) file is long enough
  // to hold it: the size alone must stop the open.
  std::vector<uint8_t> bytes = EncodeMovie(SmallMovie(2, false));
  const uint32_t huge = 0xFFFFF800u;
  std::memcpy(bytes.data() + 52, &huge, 4);
  TempFile file(bytes);
  std::filesystem::resize_file(file.path(), (uint64_t{1} << 32) + (uint64_t{1} << 20));
  EXPECT_EQ(ZanthOpen(file.path(), 0), nullptr);
}

TEST(Handle, ReadAheadRingSizes) {
  struct Case {
    uint32_t requested;
    bool timed;
    uint64_t peak, total;
    uint32_t ring;
  };
  const Case cases[] = {
      {kZanthReadAheadAuto, true, 50000, 10000000, 53248},   // a second of the busiest data, in blocks
      {kZanthReadAheadAuto, true, 50000, 100000, 28672},     // at most a quarter of the records
      {kZanthReadAheadAuto, false, 50000, 10000000, 12288},  // untimed: 12288
      {1, true, 0, 10000000, 8192},                          // at least 8192
      {10000, true, 0, 10000000, 12288},                     // rounded up to 4096
      {0xFFFFF000u, true, 0, uint64_t{1} << 40, zanth::kMaxReadAheadRing},  // capped: ring positions stay in range
  };
  for (const Case& c : cases)
    EXPECT_EQ(zanth::ReadAheadRingSize(c.requested, c.timed, c.peak, c.total), c.ring) << c.requested << " " << c.total;
}
