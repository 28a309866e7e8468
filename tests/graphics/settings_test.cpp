// The graphics switches: sub-frame, frame rate, palette range and placement,
// palette modes, halftoning, palette file, true colour, palette replay.

#include <algorithm>
#include <cstring>
#include <set>

#include "qelutil/graphics/writers/qel_oflic.h"
#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

// GFileCommandLine removes each switch it recognises from `line`, so a '/' left afterwards means a
// switch went unparsed. EXPECT rather than ASSERT is used, so the settings are returned even when
// parsing fails.
qel::graphics::GFileSettings Parse(std::string line) {
  qel::graphics::GFileSettings s;
  std::string error;
  EXPECT_TRUE(qel::graphics::GFileCommandLine(line, s, &error)) << error;
  EXPECT_EQ(line.find('/'), std::string::npos) << "left over: " << line;
  return s;
}

// A true-colour picture: a smooth two-way gradient over a blue level.
void WriteGradientBmp(const std::string& path, int w, int h, uint8_t blue = 90) {
  // The buffer holds w * h pixels of three bytes each, in red, green, blue order, with rows packed
  // w * 3 bytes apart.
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // Red climbs across the columns from 0 to 255, and green climbs down the rows the same way;
      // both w and h must be at least 2. For w = 64 and x = 32: 32 * 255 / 63 = 129.
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = blue;
    }
  // The file is written as a true-colour picture with a row stride of w * 3 bytes, replacing any
  // file already there.
  qel::graphics::OGFile* o = qel::graphics::OGFileCreate(nullptr, path.c_str(), 1, 10, 1, w, h, w * 3, Record, qel::graphics::kOGFileOverwrite, qel::graphics::kGFileTrueColour);
  // An ASSERT here only leaves this helper, and the calling test carries on.
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(qel::graphics::OGFilePut(o, rgb.data(), nullptr));
  ASSERT_TRUE(qel::graphics::OGFileClose(o));
}

TEST(GraphicsSwitches, CommandLineTakesEverySwitchOut) {
  std::string line = "in.avi out.flc /S3 /E9 /F12.5 /A25 /Q64 /I16 /U10 /$8 /T1 /D2 /X4 /Y5 /W100 /H50 /&pal.bmp";
  qel::graphics::GFileSettings s;
  ASSERT_TRUE(qel::graphics::GFileCommandLine(line, s));
  // Every switch must have been taken out of the line, leaving only the two file names.
  EXPECT_EQ(line.find('/'), std::string::npos) << line;
  EXPECT_EQ(s.startFrame, 3);
  EXPECT_EQ(s.endFrame, 9);
  EXPECT_DOUBLE_EQ(s.forceRate, 12.5);
  EXPECT_DOUBLE_EQ(s.adjustRate, 25);
  EXPECT_EQ(s.colours, 64);
  EXPECT_EQ(s.paletteStart, 16);
  EXPECT_EQ(s.paletteEvery, 10);
  EXPECT_EQ(s.rotationReserve, 8);
  EXPECT_EQ(s.halftone, 1);
  EXPECT_EQ(s.systemColours, 2);
  EXPECT_EQ(s.subX, 4);
  EXPECT_EQ(s.subY, 5);
  EXPECT_EQ(s.subW, 100);
  EXPECT_EQ(s.subH, 50);
  EXPECT_EQ(s.paletteFile, "pal.bmp");
  // A one-colour palette is refused, so parsing fails.
  std::string bad = "/Q1";
  EXPECT_FALSE(qel::graphics::GFileCommandLine(bad, s));
}

// The picture is 13 by 9 with 64 colours. The sub-frame starts at column 2 and row 1 and is 5 by
// 3.
TEST_F(TempFolder, SubFrameCutsAndBuffersAreAligned) {
  Frame f = Pattern(13, 9, 64, 0);
  ASSERT_TRUE(WriteFrames(Path("a.bmp"), {f}));
  qel::graphics::GFileSettings s = Parse("/X2 /Y1 /W5 /H3");
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("a.bmp").c_str(), 1, &s, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_EQ(g->fileWidth, 13);
  EXPECT_EQ(g->width, 5);
  EXPECT_EQ(g->height, 3);
  // The sub-frame width of 5 is padded to a row width of 8, and its height of 3 is padded to a
  // buffer of 4 rows.
  EXPECT_EQ(g->rowWidth, 8);
  EXPECT_EQ(g->bufferHeight, 4);
  ASSERT_NE(qel::graphics::GFileGet(g), 0);
  // Buffer row y must match source row y + 1 from column 2. For y = 0 that is source offset 1 * 13
  // + 2 = 15.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(0, std::memcmp(g->pixels + y * 8, &f.pixels[(y + 1) * 13 + 2], 5));
  // The padding row begins at byte 3 * 8 = 24, and its eight bytes must all be zero.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(g->pixels[3 * 8 + x], 0);  // the rows past the frame are 0
  qel::graphics::GFileClose(g);
  // Column 20 lies past the 13-pixel width, so opening fails and the report names the sub-frame.
  qel::graphics::GFileSettings outside = Parse("/X20");
  EXPECT_EQ(qel::graphics::GFileOpen(Path("a.bmp").c_str(), 1, &outside, "", Record), nullptr);
  EXPECT_NE(Errors().find("sub-frame"), std::string::npos);
}

TEST_F(TempFolder, ForcedRateChangesOnlyTheTiming) {
  ASSERT_TRUE(WriteFrames(Path("a.flc"), {Pattern(8, 8, 4, 0), Pattern(8, 8, 4, 1)}));
  qel::graphics::GFileSettings s = Parse("/F12.5");
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("a.flc").c_str(), 1, &s, "", Record);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->frameCount, 2);
  // 12.5 frames a second is kept as the exact fraction 25 / 2, and frameRate becomes 80, which is
  // 1000 / 12.5. The frame count stays at 2.
  EXPECT_EQ(g->rateNumerator, 25u);
  EXPECT_EQ(g->rateDenominator, 2u);
  EXPECT_EQ(g->frameRate, 80);
  qel::graphics::GFileClose(g);
}

// Each case gives the switches, the palette slot range expected as first and count, and whether
// the system colours are expected in the palette.
struct RangeCase {
  const char* switches;
  int first, count;
  bool system;
};

class PaletteRange : public TempFolder, public ::testing::WithParamInterface<RangeCase> {};

// A true-colour source makes the reader compute a palette. Every pixel index must then fall inside
// the expected slot range.
TEST_P(PaletteRange, MadePaletteSitsWhereTheSwitchesSay) {
  const RangeCase c = GetParam();
  WriteGradientBmp(Path("tc.bmp"), 64, 48);
  qel::graphics::GFileSettings s = Parse(c.switches);
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("tc.bmp").c_str(), 1, &s, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_TRUE(g->computesPalette);
  ASSERT_NE(qel::graphics::GFileGet(g), 0) << Errors();
  EXPECT_EQ(g->paletteFirst, c.first);
  EXPECT_EQ(g->paletteCount, c.count);
  for (int y = 0; y < g->height; ++y)
    for (int x = 0; x < g->width; ++x) {
      int v = g->pixels[y * g->rowWidth + x];
      ASSERT_GE(v, c.first);
      ASSERT_LT(v, c.first + c.count);
    }
  const uint8_t white[3] = {255, 255, 255};
  // The system colours are detected by the last entry being white and byte 3, the first byte of
  // entry 1, being 128.
  EXPECT_EQ(c.system, std::memcmp(g->palette + 255 * 3, white, 3) == 0 && g->palette[3] == 128);
  qel::graphics::GFileClose(g);
}

// Worked numbers for the cases: 16 colours centred give (256 - 16) / 2 = 120. /I250 is pulled back
// to 256 - 16 = 240. /$10 leaves 256 - 10 = 246 slots from 0. The default gives 236 slots from 10
// with system colours. /Q100 /$6 gives (256 - 6 - 100) / 2 = 75.
INSTANTIATE_TEST_SUITE_P(Switches, PaletteRange,
                         ::testing::Values(RangeCase{"/Q16 /D2", 120, 16, false}, RangeCase{"/Q16 /I5 /D2", 5, 16, false},
                                           RangeCase{"/Q16 /I250 /D2", 240, 16, false},
                                           RangeCase{"/$10 /D2", 0, 246, false}, RangeCase{"", 10, 236, true},
                                           RangeCase{"/Q100 /$6", 75, 100, true}));

TEST_F(TempFolder, HalftoneSwitchTurnsDitheringOnAndOff) {
  WriteGradientBmp(Path("tc.bmp"), 64, 48);
  // The lambda returns how many distinct pixel rows the 64-by-48 gradient has after reduction to a
  // palette with the given switches.
  auto distinctRows = [&](const char* switches) {
    qel::graphics::GFileSettings s = Parse(switches);
    std::vector<Frame> f = ReadFrames(Path("tc.bmp"), 1, &s);
    EXPECT_EQ(f.size(), 1u);
    // Undithered, a horizontal gradient gives rows that are equal where
    // green is equal; dithering breaks them up.
    std::set<std::vector<uint8_t>> rows;
    for (int y = 0; y < 48; ++y) rows.insert(std::vector<uint8_t>(&f[0].pixels[y * 64], &f[0].pixels[y * 64 + 64]));
    return rows.size();
  };
  // Both runs use 4 colours and no system colours; only /T differs, with /T2 undithered and /T1
  // dithered.
  size_t plain = distinctRows("/Q4 /D2 /T2"), dithered = distinctRows("/Q4 /D2 /T1");
  // Undithered, there can be no more distinct rows than colours.
  EXPECT_LE(plain, 4u);
  EXPECT_GT(dithered, 8u);
}

TEST_F(TempFolder, PaletteModesCopyMakeOnceOrFollowTheInput) {
  std::vector<Frame> frames = {Pattern(16, 8, 32, 0), Pattern(16, 8, 32, 1), Pattern(16, 8, 32, 2)};
  // Only the third frame carries a different palette, so a mode that follows the input must change
  // there.
  frames[2].palette = DistinctPalette(4);
  ASSERT_TRUE(WriteFrames(Path("p.flc"), frames));
  qel::graphics::GFileSettings s = Parse("/D2");
  auto results = [&](uint32_t mode, std::vector<std::array<uint8_t, 768>>& palettes) {
    qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("p.flc").c_str(), mode, &s, "", Record);
    EXPECT_NE(g, nullptr) << Errors();
    std::vector<int> r;
    if (!g) return r;
    // Reading ends when GFileGet returns 0. The palette is copied after each frame so later frames
    // cannot alter the record.
    for (int result; (result = qel::graphics::GFileGet(g));) {
      r.push_back(result);
      std::array<uint8_t, 768> p;
      std::memcpy(p.data(), g->palette, 768);
      palettes.push_back(p);
    }
    qel::graphics::GFileClose(g);
    return r;
  };
  std::vector<std::array<uint8_t, 768>> copy, once, follow;
  // In these cases a result of 2 comes with frames that bring a palette, and 1 with frames that
  // keep the previous one. Copy mode passes the file's palettes through unchanged.
  EXPECT_EQ(results(qel::graphics::kGFileCopyPalette, copy), (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(copy[0], frames[0].palette);
  EXPECT_EQ(copy[2], frames[2].palette);
  EXPECT_EQ(results(qel::graphics::kGFileOnePalette, once), (std::vector<int>{2, 1, 1}));
  // Making the palette once computes it from the pictures, so it differs from the file's own
  // palette.
  EXPECT_NE(once[0], frames[0].palette);
  EXPECT_EQ(results(qel::graphics::kGFileNewPalettes, follow), (std::vector<int>{2, 1, 2}));
  EXPECT_NE(follow[0], follow[2]);
}

// /U: a palette is made for every group of that many frames (from the
// group's first frame), in either making mode; without it a true-colour run
// gets one palette (/P1) or one per frame (/P2).
TEST_F(TempFolder, NewPaletteEveryFewFrames) {
  // The blue level rises from 50 to 250 across the five pictures, so each frame calls for a
  // different palette.
  for (int i = 1; i <= 5; ++i) WriteGradientBmp(Path("u" + std::to_string(i) + ".bmp"), 16, 8, uint8_t(i * 50));
  auto palettes = [&](const std::string& switches, uint32_t mode, std::vector<int>& results) {
    qel::graphics::GFileSettings s = Parse(switches);
    // The name stands for the series u1.bmp to u5.bmp, the question mark being filled by the
    // numbers 1 to 5.
    qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("u?.bmp*1-5").c_str(), mode, &s, "", Record);
    std::vector<std::vector<uint8_t>> out;
    EXPECT_NE(g, nullptr) << Errors();
    if (!g) return out;
    for (int result; (result = qel::graphics::GFileGet(g));) {
      results.push_back(result);
      out.emplace_back(g->palette, g->palette + 768);
    }
    qel::graphics::GFileClose(g);
    return out;
  };
  for (uint32_t mode : {qel::graphics::kGFileOnePalette, qel::graphics::kGFileNewPalettes}) {
    std::vector<int> every2;
    // With /U2 the frames group as {0, 1}, {2, 3} and {4}, so palettes are made at frames 0, 2 and
    // 4, giving 2, 1, 2, 1, 2.
    const auto grouped = palettes("/Q16 /D2 /U2", mode, every2);
    ASSERT_EQ(grouped.size(), 5u);
    EXPECT_EQ(every2, (std::vector<int>{2, 1, 2, 1, 2})) << mode;
    EXPECT_EQ(grouped[0], grouped[1]);
    EXPECT_NE(grouped[1], grouped[2]);
    EXPECT_EQ(grouped[2], grouped[3]);
    EXPECT_NE(grouped[3], grouped[4]);
  }
  std::vector<int> single, perFrame;
  const auto one = palettes("/Q16 /D2", qel::graphics::kGFileOnePalette, single);
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ(single, (std::vector<int>{2, 1, 1, 1, 1}));
  for (const auto& p : one) EXPECT_EQ(p, one[0]);
  const auto each = palettes("/Q16 /D2", qel::graphics::kGFileNewPalettes, perFrame);
  EXPECT_EQ(perFrame, (std::vector<int>{2, 2, 2, 2, 2}));
  for (size_t i = 1; i < each.size(); ++i) EXPECT_NE(each[i], each[i - 1]) << i;
}

TEST_F(TempFolder, PaletteFileGivesEveryFrameItsPalette) {
  Frame f = Pattern(16, 8, 32, 0);
  ASSERT_TRUE(WriteFrames(Path("a.bmp"), {f}));
  Frame p = Pattern(4, 4, 4, 0);
  // The palette comes only from this second file, so the result shows the palette file was used
  // rather than the picture's own palette.
  p.palette = DistinctPalette(7);
  ASSERT_TRUE(WriteFrames(Path("pal.pcx"), {p}));
  qel::graphics::GFileSettings s = Parse("/&" + Path("pal.pcx"));
  std::vector<Frame> back = ReadFrames(Path("a.bmp"), 1, &s);
  ASSERT_EQ(back.size(), 1u) << Errors();
  EXPECT_EQ(back[0].palette, p.palette);
}

TEST_F(TempFolder, TrueColourModeGivesRgbRows) {
  Frame f = Pattern(7, 3, 16, 0);
  ASSERT_TRUE(WriteFrames(Path("a.bmp"), {f}));
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("a.bmp").c_str(), qel::graphics::kGFileTrueColour, nullptr, "", Record);
  ASSERT_NE(g, nullptr);
  // A 7-pixel row is 21 bytes of RGB, and it is padded to 24.
  EXPECT_EQ(g->rowWidth, 24);
  ASSERT_NE(qel::graphics::GFileGet(g), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(0, std::memcmp(g->pixels + y * 24 + x * 3, &f.palette[f.pixels[y * 7 + x] * 3], 3));
  qel::graphics::GFileClose(g);
}

// The compressor's second pass: palettes recorded in a flic during the first
// pass come back for the same frames after a reset.
TEST_F(TempFolder, ReplayedPalettesMatchTheFirstPass) {
  WriteGradientBmp(Path("t1.bmp"), 32, 16);
  WriteGradientBmp(Path("t2.bmp"), 32, 16);
  qel::graphics::GFileSettings s = Parse("/Q32");
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("t?.bmp*1-2").c_str(), qel::graphics::kGFileNewPalettes, &s, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  ASSERT_TRUE(g->computesPalette);
  // The recording flic is 4 by 4, and its pixels are all zero, so only its palettes carry
  // information.
  qel::graphics::QelOFlic* recording = qel::graphics::QelOFlicCreate(Path("pal.flc").c_str(), 4, 4, 100);
  ASSERT_NE(recording, nullptr);
  const uint8_t zeros[16] = {};
  std::vector<std::vector<uint8_t>> first;
  std::vector<std::pair<int, int>> ranges;
  while (qel::graphics::GFileGet(g)) {
    ASSERT_TRUE(qel::graphics::QelOFlicPutNext(recording, zeros, g->palette));
    first.emplace_back(g->palette, g->palette + 768);
    // `first` alternates palette and pixels, so frame i sits at indices i * 2 and i * 2 + 1.
    first.emplace_back(g->pixels, g->pixels + g->rowWidth * g->height);
    ranges.emplace_back(g->paletteFirst, g->paletteCount);
  }
  ASSERT_TRUE(qel::graphics::QelOFlicClose(recording));
  // The reader is rewound, and from here on its palettes come from the recorded flic instead of
  // being computed.
  qel::graphics::GFileReset(g);
  ASSERT_TRUE(qel::graphics::GFileReplayPalettes(g, Path("pal.flc").c_str()));
  for (size_t i = 0; i < ranges.size(); ++i) {
    // The slot range from the first pass is restored before each frame, so the replayed palette is
    // mapped the same way.
    qel::graphics::GFileSetPaletteRange(g, ranges[i].first, ranges[i].second);
    ASSERT_NE(qel::graphics::GFileGet(g), 0);
    EXPECT_EQ(std::vector<uint8_t>(g->palette, g->palette + 768), first[i * 2]);
    EXPECT_EQ(std::vector<uint8_t>(g->pixels, g->pixels + g->rowWidth * g->height), first[i * 2 + 1]);
  }
  qel::graphics::GFileClose(g);
  // Replay from a file that does not exist must fail.
  EXPECT_FALSE(qel::graphics::GFileReplayPalettes(g = qel::graphics::GFileOpen(Path("t1.bmp").c_str(), 1, nullptr, "", Record), Path("none.flc").c_str()));
  qel::graphics::GFileClose(g);
}

TEST_F(TempFolder, BrightnessAdjustsThePalette) {
  Frame f = Pattern(4, 4, 4, 0);
  ASSERT_TRUE(WriteFrames(Path("a.bmp"), {f}));
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("a.bmp").c_str(), 1, nullptr, "", Record);
  // A brightness of 50 halves every palette byte, to within one level of rounding.
  ASSERT_NE(qel::graphics::GFileGet(g, nullptr, 0, 0, 50, 1.0), 0);
  for (int i = 0; i < 768; ++i) ASSERT_NEAR(g->palette[i], f.palette[i] / 2.0, 1.0) << i;
  qel::graphics::GFileClose(g);
}

}  // namespace
}  // namespace gfxtest
