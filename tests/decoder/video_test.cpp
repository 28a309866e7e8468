// Video decoding through the handle: every block type, the ZTH4 full-block
// modes, runs across rows and past the image, the output layouts, clipping
// to the buffer and truncated data.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/decoder/test_files.h"

using namespace zthtest;

namespace {

// One set of trees is built from all streams, so every frame is coded with it and the file carries
// one tree block; each stream becomes one frame, in order.
std::vector<uint8_t> FileFromStreams(const std::vector<VideoStream>& streams, uint32_t w, uint32_t h, bool zth4 = false,
                                     uint32_t headerFlags = 0) {
  const VideoTrees trees = VideoTrees::For(streams);
  FileSpec spec;
  spec.signature = zth4 ? "ZTH4" : "ZTH2";
  spec.width = w;
  spec.height = h;
  spec.headerFlags = headerFlags;
  spec.treeBlock = trees.Block();
  spec.treeSizes = trees.SizeFields();
  for (const VideoStream& s : streams) {
    FrameSpec f;
    f.video = trees.Encode(s);
    spec.frames.push_back(f);
  }
  return WriteFile(spec);
}

// Decodes `frames` frames in order into one 8-bit buffer preset to 0xEE.
std::vector<uint8_t> DecodeAll(const std::vector<uint8_t>& file, int frames) {
  auto z = OpenImage(file);
  EXPECT_TRUE(z);
  // After a failed open the empty result makes the caller's size assertion fail before any pixel
  // is read.
  if (!z) return {};
  std::vector<uint8_t> buffer(size_t{z->header.width} * z->header.height, 0xEE);
  // Pitch equals width and flags are 0, so pixel (x, y) is buffer[y * width + x].
  ZanthSetOutput(z.get(), 0, 0, z->header.width, z->header.height, buffer.data(), 0);
  for (int i = 0; i < frames; ++i) {
    if (i) ZanthAdvance(z.get());
    ZanthDecodeFrame(z.get());
  }
  EXPECT_EQ(z->readError, 0u);
  return buffer;
}

}  // namespace

// 16x4 is one row of four blocks. Mask bit y * 4 + x picks the second colour when set, so mask 0
// gives the first colour throughout and 0xFFFF the second.
TEST(Video, TwoColourAndFullBlocks) {
  VideoStream s;
  s.Run(0, 2);  // three two-colour blocks
  s.TwoColour(3, 9, 0x8421);
  s.TwoColour(4, 5, 0x0000);
  s.TwoColour(6, 7, 0xFFFF);
  s.Run(1, 0);
  uint8_t px[16];
  for (int i = 0; i < 16; ++i) px[i] = static_cast<uint8_t>(20 + i);
  s.FullBlock(px);
  const std::vector<uint8_t> out = DecodeAll(FileFromStreams({s}, 16, 4), 1);
  ASSERT_EQ(out.size(), 64u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const int i = y * 4 + x;
      // 0x8421 sets bits 0, 5, 10 and 15, the diagonal: (0, 0) gets 9, (1, 0) gets 3.
      EXPECT_EQ(out[y * 16 + x], (0x8421 >> i) & 1 ? 9 : 3);
      EXPECT_EQ(out[y * 16 + 4 + x], 4);
      EXPECT_EQ(out[y * 16 + 8 + x], 7);
      EXPECT_EQ(out[y * 16 + 12 + x], 20 + i);
    }
}

// Mode bits follow each run header. Each Full word gives two pixels, low byte first: in double
// mode 0x0201 fills the top-left 2x2 with 1 and the next 2x2 with 2.
TEST(Video, Zth4FullBlockModesAreReadPerRun) {
  VideoStream s;
  s.Run(1, 0);  // one block, double mode
  s.Raw(1, 1);
  s.Full(0x0201);  // a
  s.Full(0x0403);  // b
  s.Run(1, 1);     // two blocks, paired rows
  s.Raw(0, 1);
  s.Raw(1, 1);
  for (int block = 0; block < 2; ++block) {
    // Adding 0x4040 lifts both bytes by 0x40, keeping the second block's values apart from the
    // first's.
    s.Full(static_cast<uint16_t>(0x1211 + block * 0x4040));  // a, rows 0-1
    s.Full(static_cast<uint16_t>(0x1413 + block * 0x4040));  // b
    s.Full(static_cast<uint16_t>(0x2221 + block * 0x4040));  // a, rows 2-3
    s.Full(static_cast<uint16_t>(0x2423 + block * 0x4040));  // b
  }
  s.Run(1, 0);  // normal mode
  s.Raw(0, 1);
  s.Raw(0, 1);
  uint8_t px[16];
  for (int i = 0; i < 16; ++i) px[i] = static_cast<uint8_t>(100 + i);
  s.FullBlock(px);
  const std::vector<uint8_t> out = DecodeAll(FileFromStreams({s}, 16, 4, true), 1);
  ASSERT_EQ(out.size(), 64u);
  const uint8_t doubleRows[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(out[y * 16 + x], doubleRows[y][x]) << y << "," << x;
      EXPECT_EQ(out[y * 16 + 12 + x], 100 + y * 4 + x);
    }
  for (int block = 0; block < 2; ++block) {
    const uint8_t o = static_cast<uint8_t>(block * 0x40);
    // Paired rows: the second word of a pair fills columns 0-1 and the first fills 2-3, on both
    // rows, so 0x1211 then 0x1413 give 13 14 11 12.
    const uint8_t top[4] = {uint8_t(0x13 + o), uint8_t(0x14 + o), uint8_t(0x11 + o), uint8_t(0x12 + o)};
    const uint8_t bottom[4] = {uint8_t(0x23 + o), uint8_t(0x24 + o), uint8_t(0x21 + o), uint8_t(0x22 + o)};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(out[y * 16 + 4 + block * 4 + x], (y < 2 ? top : bottom)[x]);
  }
}

// 8x8 is 2x2 blocks, 0 1 above 2 3. Frame 1 skips block 0, paints 1 and 2, and its oversized skip
// run must end at the image's end without a read error; blocks 0 and 3 keep frame 0's colour.
TEST(Video, RunsCrossRowsAndStopAtTheImageEnd) {
  VideoStream first, second;
  first.Run(3, 3, 1);  // four solid blocks: the whole 8x8 image
  second.Run(2, 0);    // skip one
  second.Run(3, 1, 2); // two solid blocks: the end of row 0 and the start of row 1
  second.Run(2, 63);   // 2048 skips: the frame ends after the last block
  std::vector<VideoStream> streams{first, second};
  const std::vector<uint8_t> out = DecodeAll(FileFromStreams(streams, 8, 8), 2);
  ASSERT_EQ(out.size(), 64u);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int block = (y / 4) * 2 + x / 4;
      EXPECT_EQ(out[y * 8 + x], block == 1 || block == 2 ? 2 : 1);
    }
}

// 10x6 holds 2x1 whole blocks (10 / 4 = 2, 6 / 4 = 1); columns 8-9 and rows 4-5 belong to none and
// keep 0xEE despite the run of 59.
TEST(Video, PixelsOutsideWholeBlocksAreNeverWritten) {
  VideoStream s;
  s.Run(3, 58, 5);  // a run of 59 on a 2x1-block image
  const std::vector<uint8_t> out = DecodeAll(FileFromStreams({s}, 10, 6), 1);
  ASSERT_EQ(out.size(), 60u);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(out[y * 10 + x], x < 8 && y < 4 ? 5 : 0xEE);
}

TEST(Video, TruncatedVideoStopsDecodingCleanly) {
  VideoStream s;
  s.Run(0, 3);
  for (int i = 0; i < 4; ++i) s.TwoColour(static_cast<uint8_t>(i), static_cast<uint8_t>(i + 10), 0x1234);
  VideoStream shortStream;
  // Same run length as s, but only one of its four blocks follows.
  shortStream.Run(0, 3);
  shortStream.TwoColour(1, 2, 0xFFFF);
  const VideoTrees trees = VideoTrees::For({s, shortStream});
  FileSpec spec;
  spec.width = spec.height = 64;  // 256 blocks, far more than the data covers
  spec.treeBlock = trees.Block();
  spec.treeSizes = trees.SizeFields();
  FrameSpec f;
  f.video = trees.Encode(shortStream);
  spec.frames.push_back(f);
  spec.frames.push_back(f);
  auto z = OpenImage(WriteFile(spec));
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer(64 * 64, 0xEE);
  ZanthSetOutput(z.get(), 0, 0, 64, 64, buffer.data(), 0);
  ZanthDecodeFrame(z.get());
  // Data ending inside a run counts as corrupt, not as the frame's end.
  EXPECT_EQ(z->readError, kZanthCorruptData);
  EXPECT_EQ(buffer[0], 2);  // the first block was decoded
  // From now on nothing decodes; advancing only counts.
  ZanthAdvance(z.get());
  EXPECT_EQ(z->currentFrame, 1u);
  EXPECT_EQ(ZanthDecodeFrame(z.get()), 0);
}

// outputFlags go to ZanthSetOutput; openFlags go to OpenImage, where a nonzero value forces a Y
// mode.
struct LayoutCase {
  uint32_t outputFlags;
  uint32_t openFlags;  // Y mode
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

// Every byte of the larger buffer is checked, row padding included: wherever the picture isn't,
// the 0xEE preset must survive.
TEST_P(Layouts, EveryLayoutWritesTheSamePicture) {
  const LayoutCase c = GetParam();
  Movie m;
  m.width = 20;
  m.height = 12;
  m.images = {PatternImage(20, 12, 1), PatternImage(20, 12, 2)};
  m.palettes = {TestPalette(3), TestPalette(4)};
  const std::vector<uint8_t> file = EncodeMovie(m);
  auto z = OpenImage(file, c.openFlags);
  ASSERT_TRUE(z);
  const int bpp = (c.outputFlags & kZanthOutput555) ? 2 : 1;
  // Expecting height 12 with openFlags 0 shows EncodeMovie writes no Y mode; a forced double or
  // interlace mode doubles it to 24.
  const bool yMode = (c.openFlags & kZanthForceNoYMode) != kZanthForceNoYMode && c.openFlags != 0;
  const bool interlace = c.openFlags == kZanthForceInterlace;
  EXPECT_EQ(z->header.height, yMode ? 24u : 12u);
  // The frame sits at (3, 2) of a larger buffer.
  const uint32_t left = 3, top = 2, bufW = 30, bufH = z->header.height + 5, pitch = bufW * bpp + 6;
  // The pitch leaves 6 padding bytes after each row's 30 pixels.
  std::vector<uint8_t> buffer(size_t{pitch} * bufH, 0xEE);
  ZanthSetOutput(z.get(), left, top, pitch, bufH, buffer.data(), c.outputFlags);
  for (int frame = 0; frame < 2; ++frame) {
    if (frame) ZanthAdvance(z.get());
    ZanthDecodeFrame(z.get());
    const std::vector<uint8_t>& image = m.images[frame];
    for (uint32_t line = 0; line < bufH; ++line) {
      const uint32_t memLine = (c.outputFlags & kZanthOutputBottomUp) ? bufH - 1 - line : line;
      for (uint32_t x = 0; x < bufW; ++x) {
        const uint8_t* at = buffer.data() + size_t{memLine} * pitch + size_t{x} * bpp;
        uint32_t got = bpp == 2 ? uint32_t{at[0]} | uint32_t{at[1]} << 8 : at[0];
        uint32_t want = bpp == 2 ? 0xEEEE : 0xEE;
        const bool inX = x >= left && x < left + 20;
        const int32_t fy = static_cast<int32_t>(line) - static_cast<int32_t>(top);
        int32_t row = -1;
        if (inX && fy >= 0) {
          if (!yMode && fy < 12) row = fy;
          if (yMode && fy < 24 && !(interlace && (fy & 1))) row = fy / 2;
        }
        if (row >= 0) {
          const uint8_t index = image[size_t(row) * 20 + (x - left)];
          if (bpp == 1) {
            want = index;
          } else {
            const auto& p = m.palettes[frame][index];
            // 6-bit palette values become 8 bits by copying the top two bits down: 63 gives 255,
            // 32 gives 130.
            const uint32_t r = (p[0] << 2) | (p[0] >> 4), g = (p[1] << 2) | (p[1] >> 4), b = (p[2] << 2) | (p[2] >> 4);
            // Both top flag bits mean 565 (5-6-5 bits, white 0xFFFF); otherwise 555 (white
            // 0x7FFF). Pixels were read little-endian.
            want = (c.outputFlags & 0xC0000000u) == 0xC0000000u ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                                                 : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
          }
        }
        ASSERT_EQ(got, want) << "frame " << frame << " line " << line << " x " << x;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllOutputs, Layouts,
    ::testing::Values(LayoutCase{0, 0}, LayoutCase{0, kZanthForceDouble}, LayoutCase{0, kZanthForceInterlace},
                      LayoutCase{kZanthOutputBottomUp, kZanthForceInterlace},
                      LayoutCase{kZanthOutput555, 0}, LayoutCase{kZanthOutput555, kZanthForceDouble},
                      LayoutCase{kZanthOutput555 | kZanthOutputBottomUp, kZanthForceInterlace},
                      LayoutCase{kZanthOutput565, 0}, LayoutCase{kZanthOutput565 | kZanthOutputBottomUp, kZanthForceDouble},
                      LayoutCase{kZanthOutput565, kZanthForceInterlace}, LayoutCase{kZanthOutputBottomUp, 0}));

// Byte 20 holds the header's Y mode: 2 interlace, 4 double, 0 or 6 none. kZanthForceNoYMode
// cancels the header's mode, kZanthForceDouble imposes one, and openFlags afterwards report the
// mode in force.
TEST(Video, HeaderYModesAndTheirOverride) {
  Movie m;
  m.width = 8;
  m.height = 8;
  m.images = {PatternImage(8, 8, 5)};
  std::vector<uint8_t> file = EncodeMovie(m);
  struct Case {
    uint32_t headerBits, openFlags, height, flagsOut;
  } cases[] = {{0, 0, 8, 0},
               {2, 0, 16, kZanthForceInterlace},
               {4, 0, 16, kZanthForceDouble},
               {6, 0, 8, 0},
               {4, kZanthForceNoYMode, 8, 0},
               {0, kZanthForceDouble, 16, kZanthForceDouble}};
  for (const Case& c : cases) {
    file[20] = static_cast<uint8_t>(c.headerBits);
    auto z = OpenImage(file, c.openFlags);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->header.height, c.height) << c.headerBits << " " << c.openFlags;
    EXPECT_EQ(z->openFlags & kZanthForceNoYMode, c.flagsOut);
  }
}

// At (5, 3) a 14x10 buffer leaves 9 columns and 7 rows, so 2x1 whole blocks are drawn and partial
// ones left. The second frame still matching, with no read error, shows the undrawn blocks were
// read through.
TEST(Video, BlocksOutsideTheBufferAreDecodedButNotDrawn) {
  Movie m;
  m.width = 32;
  m.height = 32;
  m.images = {PatternImage(32, 32, 9), PatternImage(32, 32, 10)};
  const std::vector<uint8_t> file = EncodeMovie(m);
  auto z = OpenImage(file);
  ASSERT_TRUE(z);
  // A 14 x 10 buffer with the frame at (5, 3): 2 x 1 whole blocks fit.
  std::vector<uint8_t> buffer(14 * 10, 0xEE);
  ZanthSetOutput(z.get(), 5, 3, 14, 10, buffer.data(), 0);
  for (int f = 0; f < 2; ++f) {
    if (f) ZanthAdvance(z.get());
    ZanthDecodeFrame(z.get());
    EXPECT_EQ(z->readError, 0u);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 14; ++x) {
        const bool drawn = x >= 5 && x < 13 && y >= 3 && y < 7;
        EXPECT_EQ(buffer[y * 14 + x], drawn ? m.images[f][(y - 3) * 32 + x - 5] : 0xEE);
      }
  }
}
