// zth-thumbnailer: which frame it takes, how it scales, and the program on
// films made by ZanthC, as a file manager calls it.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "tests/support/png_image.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/thumbnailer/thumbnailer.h"
#include "tools/zthdump/image_files.h"

namespace {

using thumbnailer::FitSize;
using thumbnailer::FramesToDecode;
using thumbnailer::IsRepresentative;
using thumbnailer::Resample;
using thumbnailer::RgbImage;

// A positive rate is milliseconds per frame (100 is 10 fps), a negative one tens of microseconds,
// and 0 means no timing. Frames starting before ten seconds are decoded, at most 150 and no more
// than the film has: at 3000 ms, starts at 0, 3, 6 and 9 s give 4.
TEST(ThumbnailerChoice, FramesDecodedStopAtTenSecondsOr150Frames) {
  struct Case {
    uint32_t frames;
    int32_t rate;
    uint32_t expected;
  };
  const Case cases[] = {
      {300, 100, 100},    // 10 fps: ten seconds
      {300, 40, 150},     // 25 fps: 250 frames in ten seconds, capped
      {20, 100, 20},      // a short clip entirely
      {300, 0, 150},      // no timing: the cap alone
      {300, -10000, 100}, // 100 ms in 10-us units
      {300, 1000, 10},    // 1 fps
      {5, 3000, 4},       // frames at 0, 3, 6 and 9 s start within ten seconds
      {0, 100, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FramesToDecode(c.frames, c.rate), c.expected) << c.frames << " frames at " << c.rate;
}

// Colours are counted by RGB value, not by index; a frame is passed over only when one colour
// covers more than 90% of its pixels.
TEST(ThumbnailerChoice, AFrameIsPassedOverWhenOneColourCoversMoreThan90Percent) {
  uint8_t palette[256][3] = {};
  palette[1][0] = 255;                       // red
  palette[2][0] = palette[3][0] = 200;       // 2 and 3 are one colour
  std::vector<uint8_t> frame(100, 0);
  EXPECT_FALSE(IsRepresentative(frame.data(), frame.size(), palette));  // all black
  std::fill(frame.begin(), frame.begin() + 10, 1);
  EXPECT_TRUE(IsRepresentative(frame.data(), frame.size(), palette));   // black covers exactly 90%
  frame[9] = 0;
  EXPECT_FALSE(IsRepresentative(frame.data(), frame.size(), palette));  // 91%
  std::fill(frame.begin(), frame.end(), 2);
  // Indices 2 and 3 share RGB (200, 0, 0), so together they cover 99 of 100 pixels.
  std::fill(frame.begin(), frame.begin() + 50, 3);
  frame[0] = 1;
  EXPECT_FALSE(IsRepresentative(frame.data(), frame.size(), palette));  // two indices, one colour: 99%
}

// The longer side takes the size and the other scales in proportion: 320x240 to 128 gives 240 *
// 128 / 320 = 96. A side never drops below 1, as 1000x1 shows, and small images are enlarged.
TEST(ThumbnailerScale, LongerSideBecomesTheSizeWithTheAspectKept) {
  struct Case {
    uint32_t w, h, size, outW, outH;
  };
  const Case cases[] = {
      {320, 240, 128, 128, 96}, {240, 320, 128, 96, 128}, {64, 48, 256, 256, 192},
      {640, 400, 256, 256, 160}, {1000, 1, 128, 128, 1},  {100, 100, 1, 1, 1},
  };
  for (const Case& c : cases) {
    uint32_t w = 0, h = 0;
    FitSize(c.w, c.h, c.size, w, h);
    EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " to " << c.size;
    EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " to " << c.size;
  }
}

// The buffer starts zeroed, so the other channels stay 0.
RgbImage Halves(uint32_t w, uint32_t h) {  // left red, right blue
  RgbImage img{w, h, std::vector<uint8_t>(size_t{w} * h * 3)};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) img.rgb[(size_t{y} * w + x) * 3 + (x < w / 2 ? 0 : 2)] = 255;
  return img;
}

TEST(ThumbnailerScale, ShrinkingAveragesAndEnlargingKeepsFlatAreas) {
  // Shrinking by 4: output column 1 averages source columns 4-7, all red, and column 14 averages
  // 56-59, all blue.
  const RgbImage small = Resample(Halves(64, 48), 16, 12);
  ASSERT_EQ(small.rgb.size(), 16u * 12 * 3);
  // Far from the edge the halves keep their colours; the middle blends.
  EXPECT_EQ(small.rgb[(5 * 16 + 1) * 3 + 0], 255);
  EXPECT_EQ(small.rgb[(5 * 16 + 1) * 3 + 2], 0);
  EXPECT_EQ(small.rgb[(5 * 16 + 14) * 3 + 2], 255);
  uint64_t red = 0, blue = 0;
  for (size_t i = 0; i < small.rgb.size(); i += 3) red += small.rgb[i], blue += small.rgb[i + 2];
  EXPECT_NEAR(double(red) / double(blue), 1.0, 0.02);  // no colour gained or lost overall

  // A checkerboard of single pixels shrinks to its average, grey.
  RgbImage board{8, 8, std::vector<uint8_t>(8 * 8 * 3)};
  for (uint32_t i = 0; i < 64; ++i)
    if ((i % 8 + i / 8) % 2) std::fill_n(board.rgb.begin() + i * 3, 3, 255);
  for (uint8_t v : Resample(board, 2, 2).rgb) EXPECT_NEAR(v, 128, 2);

  // Enlarging 4x4 by 16: column 2 lies in the red half and column 61 in the blue half, away from
  // the blend in the middle.
  const RgbImage big = Resample(Halves(4, 4), 64, 64);
  EXPECT_EQ(big.rgb[(30 * 64 + 2) * 3], 255);
  EXPECT_EQ(big.rgb[(30 * 64 + 61) * 3 + 2], 255);
}

// Size is accepted as -s N, -sN, --size=N or --size N, before or after the input. Size 0, a
// non-number, 1025, -s without a value, one or three file names and an unknown option are refused,
// with a message in error.
TEST(ThumbnailerArguments, SizeFormsAndMisuse) {
  thumbnailer::Options o;
  std::string error;
  ASSERT_TRUE(thumbnailer::ParseArguments({"-s", "256", "in.zth", "out.png"}, o, error)) << error;
  EXPECT_EQ(o.size, 256u);
  EXPECT_EQ(o.input, "in.zth");
  EXPECT_EQ(o.output, "out.png");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-s64", "a", "b"}, {"--size=64", "a", "b"}, {"--size", "64", "a", "b"}, {"a", "-s", "64", "b"}}) {
    thumbnailer::Options p;
    ASSERT_TRUE(thumbnailer::ParseArguments(args, p, error)) << error;
    EXPECT_EQ(p.size, 64u);
    EXPECT_EQ(p.input, "a");
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-s", "0", "a", "b"}, {"-s", "abc", "a", "b"}, {"-s", "1025", "a", "b"}, {"-s"}, {"a"},
           {"a", "b", "c"}, {"--frames", "a", "b"}}) {
    thumbnailer::Options p;
    error.clear();
    EXPECT_FALSE(thumbnailer::ParseArguments(args, p, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

#if defined(ZANTHC_PATH)

// Indices into palette_; 0 stays black because the palette starts zeroed.
constexpr uint8_t kBlack = 0, kRed = 1, kGreen = 2, kBlue = 3, kYellow = 4;

class ThumbnailerOnFilms : public ::testing::Test {
 protected:
  ThumbnailerOnFilms() {
    palette_[kRed][0] = 255;
    palette_[kGreen][1] = 255;
    palette_[kBlue][2] = 255;
    palette_[kYellow][0] = palette_[kYellow][1] = 255;
  }

  // Frame pictures: `black` of them plain black, then `mostlyRed` of them
  // red but for a blue corner (under a tenth of the picture), then `pictures`
  // of four coloured quarters; compressed by ZanthC with its extra switches.
  std::string MakeFilm(const std::string& name, uint32_t w, uint32_t h, int black, int pictures,
                       const std::vector<std::string>& switches, int mostlyRed = 0) {
    // Frame order: black, then mostly red, then quartered.
    const int total = black + mostlyRed + pictures;
    for (int i = 0; i < total; ++i) {
      std::vector<uint8_t> indices(size_t{w} * h, kBlack);
      if (i >= black && i < black + mostlyRed)
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x) indices[size_t{y} * w + x] = x < w / 4 && y < h / 4 ? kBlue : kRed;
      if (i >= black + mostlyRed)
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x)
            indices[size_t{y} * w + x] = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kYellow);
      char file[32];
      std::snprintf(file, sizeof file, "%s%04d.png", name.c_str(), i + 1);
      EXPECT_TRUE(zthdump::WritePalettePng(dir_.File(file), indices.data(), w, h, palette_));
    }
    std::vector<std::string> args{name + "????.png*1-" + std::to_string(total), name + ".zth", "/O", "/#0"};
    args.insert(args.end(), switches.begin(), switches.end());
    // ZanthC runs in dir_, so the bare file names in args resolve there.
    const zthtest::ProgramResult r = zthtest::RunProgram(ZANTHC_PATH, args, {}, "", dir_.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return dir_.File(name + ".zth");
  }

  zthtest::ProgramResult Thumbnail(const std::vector<std::string>& args) {
    return zthtest::RunProgram(ZTH_THUMBNAILER_PATH, args, {}, "", dir_.path());
  }

  // Reads the thumbnail; the colour at a fraction of its width and height.
  struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::array<uint8_t, 3> At(double fx, double fy) const {
      // Fractions map to pixels, 0.25 of 128 being column 32; a fraction of 1 or more lands past
      // the data and at() throws.
      const size_t i = (size_t(fy * height) * width + size_t(fx * width)) * 3;
      return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
    }
  };
  Picture Read(const std::string& path) {
    Picture p;
    EXPECT_TRUE(zthtest::ReadRgbPng(path, p.width, p.height, p.rgb)) << path;
    return p;
  }

  // Inputs and outputs all live here; both programs run with it as their working directory.
  zthtest::TempDir dir_{"zanth_thumb"};
  uint8_t palette_[256][3] = {};
};

using Rgb = std::array<uint8_t, 3>;

// Five black frames are passed over; the first quartered frame becomes the thumbnail, 64x48 scaled
// to 128x96.
TEST_F(ThumbnailerOnFilms, AFadeFromBlackGivesThePictureAtTheRequestedSize) {
  const std::string film = MakeFilm("fade", 64, 48, 5, 3, {"/F10"});
  const zthtest::ProgramResult r = Thumbnail({"-s", "128", film, "thumb.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Picture p = Read(dir_.File("thumb.png"));
  EXPECT_EQ(p.width, 128u);
  EXPECT_EQ(p.height, 96u);
  EXPECT_EQ(p.At(0.25, 0.25), (Rgb{255, 0, 0}));
  EXPECT_EQ(p.At(0.75, 0.25), (Rgb{0, 255, 0}));
  EXPECT_EQ(p.At(0.25, 0.75), (Rgb{0, 0, 255}));
  EXPECT_EQ(p.At(0.75, 0.75), (Rgb{255, 255, 0}));
}

TEST_F(ThumbnailerOnFilms, TallAndYDoubledFilmsKeepTheirShownAspect) {
  const std::string tall = MakeFilm("tall", 48, 64, 0, 1, {});
  ASSERT_EQ(Thumbnail({"-s", "256", tall, "tall.png"}).exitCode, 0);
  const Picture t = Read(dir_.File("tall.png"));
  // The height takes the size and the width becomes 48 * 256 / 64 = 192.
  EXPECT_EQ(t.width, 192u);
  EXPECT_EQ(t.height, 256u);
  // Stored as 64 x 24 lines, shown doubled as 64 x 48.
  const std::string doubled = MakeFilm("dbl", 64, 48, 0, 1, {"/Z2"});
  ASSERT_EQ(Thumbnail({"--size=64", doubled, "dbl.png"}).exitCode, 0);
  const Picture d = Read(dir_.File("dbl.png"));
  // 64x48 is the shown size, not the stored 64x24.
  EXPECT_EQ(d.width, 64u);
  EXPECT_EQ(d.height, 48u);
  EXPECT_EQ(d.At(0.25, 0.75), (Rgb{0, 0, 255}));
}

TEST_F(ThumbnailerOnFilms, NeverLooksPast150FramesOrTenSeconds) {
  // 20 fps: ten seconds would be 200 frames; the picture comes at frame 160.
  const std::string many = MakeFilm("many", 32, 24, 160, 2, {"/F20"});
  ASSERT_EQ(Thumbnail({"-s", "32", many, "many.png"}).exitCode, 0);
  EXPECT_EQ(Read(dir_.File("many.png")).At(0.25, 0.25), (Rgb{0, 0, 0}));
  // 1 fps: the picture at frame 11 starts after ten seconds.
  const std::string slow = MakeFilm("slow", 32, 24, 11, 2, {"/F1"});
  ASSERT_EQ(Thumbnail({"-s", "32", slow, "slow.png"}).exitCode, 0);
  EXPECT_EQ(Read(dir_.File("slow.png")).At(0.25, 0.25), (Rgb{0, 0, 0}));
  // One frame earlier it is found.
  const std::string found = MakeFilm("found", 32, 24, 9, 2, {"/F1"});
  ASSERT_EQ(Thumbnail({"-s", "32", found, "found.png"}).exitCode, 0);
  EXPECT_EQ(Read(dir_.File("found.png")).At(0.25, 0.25), (Rgb{255, 0, 0}));
}

// Two black then two mostly red frames: none qualifies, so the last decoded one, mostly red with
// its blue corner, is used.
TEST_F(ThumbnailerOnFilms, WithoutARepresentativeFrameTheLastDecodedIsTaken) {
  const std::string film = MakeFilm("plain", 32, 24, 2, 0, {"/F10"}, 2);
  ASSERT_EQ(Thumbnail({"-s", "32", film, "plain.png"}).exitCode, 0);
  const Picture p = Read(dir_.File("plain.png"));
  EXPECT_EQ(p.At(0.75, 0.75), (Rgb{255, 0, 0}));
  EXPECT_EQ(p.At(0.05, 0.05), (Rgb{0, 0, 255}));
}

TEST_F(ThumbnailerOnFilms, BadInputFailsAndLeavesNoOutput) {
  zthtest::WriteWholeFile(dir_.File("notes.zth"), std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
  const std::string film = MakeFilm("ok", 32, 24, 0, 1, {});
  std::vector<uint8_t> cut = zthtest::ReadBytes(film);
  cut.resize(120);  // the header and a little: no frame can be decoded
  zthtest::WriteWholeFile(dir_.File("cut.zth"), cut);
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  // Each case must exit 1 with an error prefixed by the program name and create no out.png.
  const Case cases[] = {
      {{"-s", "64", "notes.zth", "out.png"}, "not a Zanther file"},
      {{"-s", "64", "missing.zth", "out.png"}, "missing input"},
      {{"-s", "64", "cut.zth", "out.png"}, "cut after the header"},
      {{"-s", "0", film, "out.png"}, "size 0"},
      {{"-s", "64", film, dir_.File("no/such/folder/out.png")}, "output folder missing"},
  };
  for (const Case& c : cases) {
    const zthtest::ProgramResult r = Thumbnail(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.why;
    // rfind at position 0 tests that the message starts with the prefix.
    EXPECT_EQ(r.err.rfind("zth-thumbnailer: ", 0), 0u) << c.why << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.png"))) << c.why;
  }
  // Nothing but what the test made is left in the folder.
  for (const std::string& name : dir_.Entries())
    EXPECT_TRUE(name.find(".png") == std::string::npos || name.rfind("ok", 0) == 0) << name;
}

TEST_F(ThumbnailerOnFilms, HelpAndVersionGoToStandardOutput) {
  zthtest::ProgramResult r = Thumbnail({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("-s SIZE"), std::string::npos) << r.out;
  // --version must print exactly the name and version followed by one newline.
  r = Thumbnail({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "zth-thumbnailer 4.2a\n");
}

#endif

}  // namespace
