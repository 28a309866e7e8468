// Frame timing against the clock and the changed-rectangle iterator.

#include <gtest/gtest.h>

#include "decoder/clock.h"
#include "tests/decoder/test_files.h"

using namespace zthtest;

namespace {

uint32_t gNow = 0;
uint32_t FakeNow() { return gNow; }

class ClockTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = 1000;
    ZanthSetClockSourceForTesting(&FakeNow);
  }
  void TearDown() override { ZanthSetClockSourceForTesting(nullptr); }
};

std::vector<uint8_t> TimedFile(int32_t frameRate, int frames = 3) {
  Movie m;
  m.width = m.height = 8;
  m.frameRate = frameRate;
  for (int i = 0; i < frames; ++i) m.images.push_back(PatternImage(8, 8, i));
  return EncodeMovie(m);
}

}  // namespace

TEST_F(ClockTiming, FramesFallDueOnePeriodApartAndBacklogIsDropped) {
  for (int32_t rate : {100, -10000}) {  // both 100 ms per frame
    auto z = OpenImage(TimedFile(rate));
    ASSERT_TRUE(z);
    std::vector<uint8_t> buffer;
    DecodeTo8Bit(z.get(), buffer);
    const uint32_t start = gNow;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);
    gNow = start + 50;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);
    gNow = start + 100;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
    EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);  // stays due until the next frame
    ZanthAdvance(z.get());
    DecodeTo8Bit(z.get(), buffer);
    EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);  // due at start + 200
    gNow = start + 200 + 350;                // far behind
    EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
    ZanthAdvance(z.get());
    gNow += 99;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);  // the next one is one period after that poll
    gNow += 1;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
    gNow += 1000;
  }
}

TEST_F(ClockTiming, FramesStayDueWhenTheClockWraps) {
  // 49.7 days after start the millisecond clock passes 2^32 and starts at 0.
  gNow = 0xFFFFFFFFu - 120;
  auto z = OpenImage(TimedFile(100, 6));
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer;
  uint32_t due = gNow;
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    DecodeTo8Bit(z.get(), buffer);
    if (frame == 0) {
      EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);  // schedules the frame one period on
    }
    due += 100;
    gNow = due - 1;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);
    gNow = due;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
    ZanthAdvance(z.get());
  }
  EXPECT_LT(gNow, 1000u);  // the clock did wrap
}

TEST_F(ClockTiming, NoFrameRateMeansNoWaiting) {
  auto z = OpenImage(TimedFile(0));
  ASSERT_TRUE(z);
  EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);
  EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
  ZanthAdvance(z.get());
  EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
  EXPECT_EQ(ZanthDecodeFrame(z.get()), 0);
}

namespace {

struct Rect {
  uint32_t l, t, w, h;
  bool operator==(const Rect& o) const { return l == o.l && t == o.t && w == o.w && h == o.h; }
};

std::vector<Rect> Rects(Zanth* z, uint32_t mode) {
  std::vector<Rect> out;
  while (ZanthNextDirtyRect(z, mode)) {
    out.push_back({z->dirtyLeft, z->dirtyTop, z->dirtyWidth, z->dirtyHeight});
    if (out.size() > 100) break;
  }
  return out;
}

// A 128 x 16 file (32 x 4 blocks, 8 map groups): frame 0 fills it, frame 1
// changes the given block ranges [first, last) with solid blocks.
std::vector<uint8_t> ChangeFile(const std::vector<std::pair<uint32_t, uint32_t>>& changes, bool palette,
                                uint32_t headerFlags = 0, uint32_t height = 16) {
  VideoStream first, second;
  first.Run(3, 63, 1);
  // Runs of up to 59 blocks, so any length can be coded.
  auto runs = [&](uint32_t type, uint32_t n, uint32_t colour) {
    for (; n > 0; n -= n < 59 ? n : 59) second.Run(type, (n < 59 ? n : 59) - 1, colour);
  };
  uint32_t pos = 0;
  for (auto [a, b] : changes) {
    runs(2, a - pos, 0);
    runs(3, b - a, 2);
    pos = b;
  }
  second.Run(2, 63);
  const VideoTrees trees = VideoTrees::For({first, second});
  FileSpec spec;
  spec.width = 128;
  spec.height = height;
  spec.headerFlags = headerFlags;
  spec.treeBlock = trees.Block();
  spec.treeSizes = trees.SizeFields();
  FrameSpec f0, f1;
  f0.video = trees.Encode(first);
  f1.video = trees.Encode(second);
  if (palette) {
    PaletteWriter w;
    w.Colour(1, 2, 3);
    w.Keep(128);
    w.Keep(127);
    f1.palette = w.Chunk();
  }
  spec.frames = {f0, f1};
  return WriteFile(spec);
}

std::vector<Rect> SecondFrameRects(const std::vector<uint8_t>& file, uint32_t mode, uint32_t left = 0, uint32_t top = 0) {
  auto z = OpenImage(file);
  EXPECT_TRUE(z);
  std::vector<uint8_t> buffer(size_t{200} * 100);
  ZanthSetOutput(z.get(), left, top, 200, 100, buffer.data(), 0);
  ZanthDecodeFrame(z.get());
  Rects(z.get(), mode);
  ZanthAdvance(z.get());
  ZanthDecodeFrame(z.get());
  return Rects(z.get(), mode);
}

}  // namespace

TEST(DirtyRects, SkipOnlyFrameGivesNothingOrThePaletteMark) {
  EXPECT_TRUE(SecondFrameRects(ChangeFile({}, false), 0).empty());
  EXPECT_EQ(SecondFrameRects(ChangeFile({}, true), 0), (std::vector<Rect>{{0, 0, 0, 0}}));
  EXPECT_EQ(SecondFrameRects(ChangeFile({}, true), 0, 16, 8), (std::vector<Rect>{{16, 8, 0, 0}}));
}

TEST(DirtyRects, StripsMergeIntoRectanglesWithLittleWaste) {
  // Group 0 (blocks 0-15) and group 5 (blocks 80-95: band 2, x 64..127).
  const std::vector<uint8_t> file = ChangeFile({{3, 4}, {85, 86}}, false);
  EXPECT_EQ(SecondFrameRects(file, 0), (std::vector<Rect>{{0, 0, 64, 4}, {64, 8, 64, 4}}));
  EXPECT_EQ(SecondFrameRects(file, 1), (std::vector<Rect>{{0, 0, 128, 12}}));
  EXPECT_TRUE(SecondFrameRects(file, 2).empty());
  // Groups 2 to 5 fill bands 1 and 2: two strips, one rectangle.
  EXPECT_EQ(SecondFrameRects(ChangeFile({{32, 33}, {50, 51}, {70, 71}, {90, 91}}, false), 0),
            (std::vector<Rect>{{0, 4, 128, 8}}));
  // Groups 1 and 2 (blocks 16-47) wrap from band 0 into band 1: their
  // bounding box would be half waste, so they stay two rectangles.
  EXPECT_EQ(SecondFrameRects(ChangeFile({{20, 21}, {40, 41}}, false), 0),
            (std::vector<Rect>{{64, 0, 64, 4}, {0, 4, 64, 4}}));
}

TEST(DirtyRects, PlacementAlignmentAndYModes) {
  const std::vector<uint8_t> file = ChangeFile({{85, 86}}, false);
  // Moved by the origin, left rounded down to 8 when it stays right of the origin.
  EXPECT_EQ(SecondFrameRects(file, 0, 13, 5), (std::vector<Rect>{{72, 13, 69, 4}}));
  // Width rounded up to 8 only while it stays inside the frame.
  EXPECT_EQ(SecondFrameRects(file, 0, 4, 0), (std::vector<Rect>{{64, 8, 68, 4}}));
  // Y-double: top and height doubled.
  EXPECT_EQ(SecondFrameRects(ChangeFile({{85, 86}}, false, 4), 0), (std::vector<Rect>{{64, 16, 64, 8}}));
}

TEST(DirtyRects, RemovingTheOutputMidScanEndsTheScan) {
  // A 128 x 32 frame with map groups 0, 3, 4, 7, 8, 11, 12 and 15 changed:
  // eight strips that never merge, more rectangles than the queue holds.
  std::vector<std::pair<uint32_t, uint32_t>> changes;
  for (uint32_t group : {0, 3, 4, 7, 8, 11, 12, 15}) changes.push_back({group * 16, group * 16 + 1});
  const std::vector<uint8_t> file = ChangeFile(changes, false, 0, 32);
  auto z = OpenImage(file);
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer(size_t{200} * 100);
  ZanthSetOutput(z.get(), 0, 0, 200, 100, buffer.data(), 0);
  ZanthDecodeFrame(z.get());
  Rects(z.get(), 0);
  ZanthAdvance(z.get());
  ZanthDecodeFrame(z.get());
  ASSERT_EQ(ZanthNextDirtyRect(z.get(), 0), 1u);
  ZanthSetOutput(z.get(), 0, 0, 0, 0, nullptr, 0);
  // The rectangles already queued may still come, then the scan ends.
  EXPECT_LE(Rects(z.get(), 0).size(), 3u);
  EXPECT_EQ(ZanthNextDirtyRect(z.get(), 0), 0u);
}
