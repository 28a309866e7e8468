// Bitmaps, screen copies and palettes, checked on the snapshot of the screen
// against pictures drawn by hand.

#include "tests/display/display_fixture.h"

namespace {

class Bitmaps : public DisplayScript {};

// Draws into bitmap B with every drawing command, copies B and K to the screen by the plain,
// transparent, mask and merge rules, and rebuilds each expected pixel by hand so the snapshot can
// be compared index by index.
TEST_F(Bitmaps, DrawingAndTheFourScreenCopyRules) {
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENGRAPHICS R 64 48\n"
      "BITMAPALLOC B 16 8\n"
      "BITMAPCLEAR B 70\n"
      "BITMAPLINE B 0 0 7 7 200\n"   // a diagonal
      "BITMAPLINE B 15 0 9 0 201\n"  // a row, drawn right to left
      "BITMAPBOX B 9 2 4 3 130\n"    // a 5 x 4 outline
      "BITMAPSETPIXEL B -1 -1 255\n" // the last column and row
      "BITMAPFILLEDBOX B 10 3 3 2 131\n"
      "BITMAPTOSCREEN B 8 4\n"
      "BITMAPALLOC K 16 8\n"
      "BITMAPCLEAR K 0\n"
      "BITMAPFILLEDBOX K 4 2 8 4 33\n"
      "BITMAPTOSCREENTRANS K 30 20 0\n"
      "BITMAPTOSCREENMASK K 40 30 B 0\n"
      "BITMAPTOSCREENMERGE K 0 30 B 70\n"
      "BITMAPTOSCREEN B 64 0\n"  // beyond the right edge: nothing
      "BITMAPTOSCREEN B 56 44\n" // cut at the right and bottom edges
      "BITMAPWIDTH W B\n"
      "BITMAPHEIGHT H B\n"
      "BITMAPGETPIXEL P B 100 100\n");
  EXPECT_EQ(Var("R"), "1");
  EXPECT_EQ(Var("W"), "16");
  EXPECT_EQ(Var("H"), "8");
  EXPECT_EQ(Var("P"), "255");

  // BOX 9 2 4 3 outlines x 9 to 13 and y 2 to 5, one pixel more each way than its sizes, while
  // FILLEDBOX 10 3 3 2 covers exactly x 10 to 12 and y 3 to 4, which sits inside that outline.
  Canvas b(16, 8, 70);
  for (uint32_t i = 0; i < 8; ++i) b.at(i, i) = 200;
  for (uint32_t i = 9; i < 16; ++i) b.at(i, 0) = 201;
  for (uint32_t i = 9; i <= 13; ++i) b.at(i, 2) = b.at(i, 5) = 130;
  for (uint32_t j = 2; j <= 5; ++j) b.at(9, j) = b.at(13, j) = 130;
  b.at(15, 7) = 255;
  b.Fill(10, 3, 3, 2, 131);
  // K is 0 everywhere except the 8 x 4 block at x 4 to 11, y 2 to 5, so 0 acts as the key for the
  // transparent and mask copies.
  Canvas k(16, 8, 0);
  k.Fill(4, 2, 8, 4, 33);

  Canvas want(64, 48, 0);
  // Applies a copy rule at each of the 16 x 8 offsets from (x0, y0), passing the screen pixel
  // together with B's and K's pixels at that offset; positions at or past 64 or 48 are skipped, as
  // the screen clips them.
  auto place = [&](uint32_t x0, uint32_t y0, auto pixel) {
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 16; ++x)
        if (x0 + x < 64 && y0 + y < 48) pixel(want.at(x0 + x, y0 + y), b.at(x, y), k.at(x, y));
  };
  place(8, 4, [](uint8_t& d, uint8_t s, uint8_t) { d = s; });
  place(30, 20, [](uint8_t& d, uint8_t, uint8_t m) { if (m != 0) d = m; });
  place(40, 30, [](uint8_t& d, uint8_t s, uint8_t m) { if (m != 0) d = s; });
  // Merge with 70: B's pixel, except where B still holds its clear colour 70, where K's pixel
  // shows instead; every pixel in the area is written.
  place(0, 30, [](uint8_t& d, uint8_t s, uint8_t m) { d = s != 70 ? s : m; });
  // Only 8 columns and 4 rows fit at (56, 44) on a 64 x 48 screen; the copy at (64, 0) lands
  // wholly outside, so it gets no place call.
  place(56, 44, [](uint8_t& d, uint8_t s, uint8_t) { d = s; });
  ExpectIndices(shot, want);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(shot.palette[size_t(i)], DefaultColour(i)) << i;
}

// S is 1 with a 9 block at x 10 to 14, y 20 to 24. The 50 x 50 D is filled from S at (10, 20), so
// D(0, 0) is S(10, 20) = 9 and D(5, 5) is S(15, 25) = 1. The equal-sized E gets S placed at (10,
// 20), so E(20, 40) is S(10, 20) = 9 while E(9, 19) stays 0.
TEST_F(Bitmaps, BitmapToBitmapPlacesOrFillsBySize) {
  Run("BITMAPALLOC S 100 100\n"
      "BITMAPCLEAR S 1\n"
      "BITMAPFILLEDBOX S 10 20 5 5 9\n"
      "BITMAPALLOC D 50 50\n"
      "BITMAPCLEAR D 0\n"
      "BITMAPTOBITMAP D S 10 20\n"  // smaller destination: filled from the source at (10, 20)
      "BITMAPGETPIXEL A D 0 0\n"
      "BITMAPGETPIXEL B D 5 5\n"
      "BITMAPALLOC E 100 100\n"
      "BITMAPCLEAR E 0\n"
      "BITMAPTOBITMAP E S 10 20\n"  // equal size: the source placed at (10, 20)
      "BITMAPGETPIXEL C E 20 40\n"
      "BITMAPGETPIXEL F E 9 19\n"
      "BITMAPGETPIXEL G E 99 99\n"
      "BITMAPALLOC M 100 100\n"
      "BITMAPTOBITMAPMERGE E S D 0 0 1\n"  // background of another size: nothing
      "BITMAPGETPIXEL H E 0 0\n"
      "BITMAPTOBITMAP S S 1 0\n"           // onto itself, shifted right by one
      "BITMAPGETPIXEL I S 15 20\n"
      "BITMAPGETPIXEL J S 10 20\n"
      "BITMAPFREE M\n"
      "BITMAPALLOC N 2 2\n");
  EXPECT_EQ(Var("A"), "9");
  EXPECT_EQ(Var("B"), "1");
  EXPECT_EQ(Var("C"), "9");
  EXPECT_EQ(Var("F"), "0");
  EXPECT_EQ(Var("G"), "1");
  EXPECT_EQ(Var("H"), "0");
  EXPECT_EQ(Var("I"), "9");
  EXPECT_EQ(Var("J"), "1");
  EXPECT_EQ(Var("M"), "");
  EXPECT_EQ(Var("N"), "9003");  // the freed slot is taken again
}

TEST_F(Bitmaps, BadHandlesAndMissingWindowStopTheScript) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"BITMAPWIDTH W 9200\n", "Bad frame parameter:\r\n    BITMAPWIDTH W 9200\r\n"},
      {"BITMAPCLEAR 9000 1\n", "Bad frame parameter:\r\n    BITMAPCLEAR 9000 1\r\n"},
      {"BITMAPALLOC B 2 2\nBITMAPTOSCREEN B 0 0\n", "A window hasn't been created yet (use ScreenGraphics first).\r\n"},
      {"SCREENFADEOUTCLEAR 0\n", "A window hasn't been created yet (use ScreenGraphics first).\r\n"},
      {"ANIMATIONCLOSE 3005\n", "Bad animation parameter:\r\n    ANIMATIONCLOSE 3005\r\n"},
      {"ANIMATIONPLAY R 0 0 1 0 'x.zth'\n", "A window hasn't been created yet (use ScreenGraphics first).\r\n"},
      {"SCREENGRAPHICS R 0 10\n", "Zero dimension in command:\r\n    SCREENGRAPHICS R 0 10\r\n"},
  };
  for (const Case& c : cases) {
    const std::string box = ErrorText(Run(c.script));
    // Each case runs as a script of its own, so 9000 names no bitmap there; only the expected
    // message's first line, up to its '\r', is compared.
    const std::string first = std::string(c.error).substr(0, std::string(c.error).find('\r'));
    // The box shows the message without its first blank.
    EXPECT_EQ(box.substr(0, first.size() + 1), " " + first) << c.script << box;
  }
}

class Palettes : public DisplayScript {};

// Colour values hold red in the low byte: 3302600 is 200 + 100 x 256 + 50 x 65536, and 328965 is 5
// + 5 x 256 + 5 x 65536. The fade takes 64 off each unlocked component with a floor of 0, so 200,
// 100, 50 become 136, 36, 0 and 255, 0, 255 becomes 191, 0, 191.
TEST_F(Palettes, ScreenPaletteFollowsBitmapsFadesAndLocks) {
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENFADESPEED 0\n"
      "SCREENGRAPHICS R 16 16\n"
      "SCREENPALETTELOCK 5 1 1\n"
      "BITMAPALLOC B 1 1\n"
      "BITMAPSETPALETTEVALUE B 7 16711935\n"
      "BITMAPSETPALETTEVALUE B 5 255\n"
      "BITMAPSETPALETTEVALUE B 1 3302600\n"  // (200, 100, 50)
      "BITMAPSETPALETTE B\n"
      "BITMAPGETPALETTEVALUE V B 7\n"
      "SCREENGETBRIGHTESTPALETTEINDEX BR\n"
      "SCREENGETDARKESTPALETTEINDEX DK\n"
      "BITMAPALLOC N 1 1\n"
      "BITMAPGETPALETTEVALUE NV N 7\n"
      "BITMAPGETBRIGHTESTPALETTEINDEX NB N\n"
      "BITMAPGETPALETTE N\n"
      "BITMAPGETPALETTEVALUE NW N 5\n"
      "SCREENFADEOUTCLEAR 1\n"
      "SCREENFORCEPALETTEZEROBLACK 1\n");
  EXPECT_EQ(Var("V"), "16711935");
  EXPECT_EQ(Var("BR"), "1");   // (200, 100, 50) has the largest smallest component
  EXPECT_EQ(Var("DK"), "0");
  EXPECT_EQ(Var("NV"), "0");   // no palette yet
  EXPECT_EQ(Var("NB"), "0");
  EXPECT_EQ(Var("NW"), "328965");  // locked entry 5 kept the default (5, 5, 5)
  ASSERT_EQ(shot.width, 16u);
  for (uint8_t i : shot.indices) ASSERT_EQ(i, 1);  // cleared to colour 1 after the fade
  EXPECT_EQ(shot.palette[1], (Rgb{136, 36, 0}));  // 16 steps of 4 down
  EXPECT_EQ(shot.palette[7], (Rgb{191, 0, 191}));
  EXPECT_EQ(shot.palette[5], (Rgb{5, 5, 5}));      // locked: untouched by the fade
  EXPECT_EQ(shot.palette[0], (Rgb{0, 0, 0}));
}

// B takes the screen's default palette and changes entries 3 and 200; the fade in must end on
// exactly those values, while entry 10 keeps its default (10, 10, 10).
TEST_F(Palettes, FadeInEndsOnTheBitmapsPaletteAndUnchangedPaletteIsNotRetaken) {
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENFADESPEED 1\n"
      "SCREENGRAPHICS R 8 8\n"
      "BITMAPALLOC B 1 1\n"
      "BITMAPGETPALETTE B\n"
      "BITMAPSETPALETTEVALUE B 3 8421504\n"  // (128, 128, 128)
      "BITMAPSETPALETTEVALUE B 200 65280\n"  // (0, 255, 0)
      "BITMAPFADEINPALETTE B\n");
  EXPECT_EQ(shot.palette[3], (Rgb{128, 128, 128}));
  EXPECT_EQ(shot.palette[200], (Rgb{0, 255, 0}));
  EXPECT_EQ(shot.palette[10], DefaultColour(10));
}

}  // namespace
