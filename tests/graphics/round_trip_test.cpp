// Every writer's output read back gives the frames and palettes written.

#include <cmath>

#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

// Describes one written format: a series writes one numbered file per frame, and the others write
// a single file holding all frames.
struct Format {
  const char* extension;
  bool series;  // one file per frame
};

class RoundTrip : public TempFolder, public ::testing::WithParamInterface<Format> {};

TEST_P(RoundTrip, FramesAndPaletteComeBackUnchanged) {
  const Format f = GetParam();
  // Odd sizes exercise row padding in every format.
  std::vector<Frame> frames = {Pattern(37, 23, 256, 0), Pattern(37, 23, 256, 1), Pattern(37, 23, 200, 2)};
  const std::string name = Path(std::string("out.") + f.extension);
  ASSERT_TRUE(WriteFrames(name, frames)) << Errors();
  // A series is read back by pattern: the ? marks stand for the number's digits, and *1-3 picks
  // numbers one to three.
  const std::string input = f.series ? Path(std::string("out????.") + f.extension + "*1-3") : name;
  std::vector<Frame> back = ReadFrames(input);
  ASSERT_EQ(back.size(), frames.size()) << Errors();
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(back[i].width, 37);
    EXPECT_EQ(back[i].height, 23);
    // Pixels must match byte for byte, so every format listed here must be lossless.
    EXPECT_EQ(back[i].pixels, frames[i].pixels) << "frame " << i;
    EXPECT_EQ(back[i].palette, frames[i].palette) << "frame " << i;
  }
  // A clean round trip reports no error at all; only error-kind reports count here.
  EXPECT_EQ(Errors(), "");
}

TEST_P(RoundTrip, SingleFrameKeepsItsName) {
  const Format f = GetParam();
  std::vector<Frame> frames = {Pattern(16, 9, 256, 3)};
  const std::string name = Path(std::string("one.") + f.extension);
  ASSERT_TRUE(WriteFrames(name, frames)) << Errors();
  // A single frame keeps the given name with no number added, even in series formats, and no other
  // file appears.
  EXPECT_EQ(Files(), std::vector<std::string>{std::string("one.") + f.extension});
  std::vector<Frame> back = ReadFrames(name);
  ASSERT_EQ(back.size(), 1u) << Errors();
  EXPECT_EQ(back[0].pixels, frames[0].pixels);
  EXPECT_EQ(back[0].palette, frames[0].palette);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Values(Format{"bmp", true}, Format{"pcx", true}, Format{"tga", true},
                                           Format{"tif", true}, Format{"gif", false}, Format{"png", false},
                                           Format{"flc", false}, Format{"avi", false}),
                         [](const auto& info) { return std::string(info.param.extension); });

class PaletteChanges : public TempFolder, public ::testing::WithParamInterface<const char*> {};

// Films whose palette changes from frame to frame keep each frame's palette.
TEST_P(PaletteChanges, EachFrameKeepsItsPalette) {
  std::vector<Frame> frames = {Pattern(20, 12, 256, 0), Pattern(20, 12, 256, 1), Pattern(20, 12, 256, 2)};
  // Frames 1 and 2 get their own palettes, and frame 2 then differs from DistinctPalette(9) in one
  // byte only, so the smallest palette change must survive too.
  frames[1].palette = DistinctPalette(5);
  frames[2].palette = DistinctPalette(9);
  frames[2].palette[7 * 3] = 1;  // a single entry changes
  const std::string name = Path(std::string("pal.") + GetParam());
  ASSERT_TRUE(WriteFrames(name, frames)) << Errors();
  std::vector<Frame> back = ReadFrames(name);
  ASSERT_EQ(back.size(), 3u) << Errors();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].pixels, frames[i].pixels) << i;
    EXPECT_EQ(back[i].palette, frames[i].palette) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Films, PaletteChanges, ::testing::Values("flc", "avi", "gif"));

// An animated PNG cannot change its palette; it is written in true colour and
// every frame's colours come back.
TEST_F(TempFolder, AnimatedPngWithChangingPaletteKeepsColours) {
  std::vector<Frame> frames = {Pattern(20, 12, 256, 0), Pattern(20, 12, 256, 1)};
  frames[1].palette = DistinctPalette(5);
  ASSERT_TRUE(WriteFrames(Path("tc.png"), frames)) << Errors();
  // Read in true colour, because the colours are what must come back.
  std::vector<Frame> back = ReadFrames(Path("tc.png"), qel::graphics::kGFileTrueColour);
  ASSERT_EQ(back.size(), 2u) << Errors();
  for (size_t i = 0; i < 2; ++i)
    for (size_t p = 0; p < frames[i].pixels.size(); ++p)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(back[i].pixels[p * 3 + c], frames[i].palette[frames[i].pixels[p] * 3 + c]) << i << " " << p;
}

TEST_F(TempFolder, JpegSeriesKeepsThePictureClose) {
  Frame f;
  f.width = 64;
  f.height = 48;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) f.pixels.push_back(static_cast<uint8_t>(x * 4));
  // An identity grey palette, so each pixel's grey level equals its index.
  for (int i = 0; i < 256; ++i) f.palette[i * 3] = f.palette[i * 3 + 1] = f.palette[i * 3 + 2] = static_cast<uint8_t>(i);
  ASSERT_TRUE(WriteFrames(Path("g.jpg"), {f, f}));
  // Two frames give two numbered files, g0001.jpg and g0002.jpg.
  EXPECT_EQ(Files(), (std::vector<std::string>{"g0001.jpg", "g0002.jpg"}));
  std::vector<Frame> back = ReadFrames(Path("g????.jpg*1-2"), qel::graphics::kGFileTrueColour);
  ASSERT_EQ(back.size(), 2u) << Errors();
  double error = 0;
  // Compares the red channel of the second frame with the grey level; the bytes are promoted to
  // int before subtracting, so the difference can be negative.
  for (size_t p = 0; p < f.pixels.size(); ++p) error += std::abs(back[1].pixels[p * 3] - f.pixels[p]);
  // Lossy compression is allowed a mean error below two levels.
  EXPECT_LT(error / f.pixels.size(), 2.0);
}

// The compressor's frame rate comes back from the timed formats.
TEST_F(TempFolder, FrameRateSurvivesTimedFormats) {
  std::vector<Frame> frames = {Pattern(8, 8, 16, 0), Pattern(8, 8, 16, 1)};
  for (const char* ext : {"flc", "avi", "gif", "png"}) {
    const std::string name = Path(std::string("rate.") + ext);
    // Written at 20 frames per second.
    ASSERT_TRUE(WriteFrames(name, frames, 20)) << ext;
    qel::graphics::GFile* g = qel::graphics::GFileOpen(name.c_str(), 1, nullptr, "", Record);
    ASSERT_NE(g, nullptr) << ext << Errors();
    // 1000 ms divided by 20 frames a second gives 50.
    EXPECT_EQ(g->frameRate, 50) << ext;  // ms per frame
    // The exact rate also comes back, as the fraction 20/1.
    EXPECT_EQ(g->rateNumerator, 20u) << ext;
    EXPECT_EQ(g->rateDenominator, 1u) << ext;
    EXPECT_EQ(g->frameCount, 2) << ext;
    qel::graphics::GFileClose(g);
  }
}

}  // namespace
}  // namespace gfxtest
