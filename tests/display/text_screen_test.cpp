// Text, fonts and drawing straight into the screen, checked on the snapshot
// of the screen against the glyphs' bit patterns and pictures drawn by hand.

#include "display/font.h"
#include "tests/display/display_fixture.h"

namespace {

uint8_t At(const zthtest::PaletteImage& shot, uint32_t x, uint32_t y) {
  return shot.indices.at(size_t{y} * shot.width + x);
}

// The 8 x 16 cell at (x, y): set bits of `rows` in `set`, clear ones in `clear`.
void ExpectCell(const zthtest::PaletteImage& shot, uint32_t x, uint32_t y, const uint8_t* rows, uint8_t set,
                uint8_t clear, const std::string& what) {
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t c = 0; c < 8; ++c) {
      const bool on = rows[r] & (0x80 >> c);
      ASSERT_EQ(int(At(shot, x + c, y + r)), int(on ? set : clear)) << what << " row " << r << " column " << c;
    }
}

const uint8_t* Builtin(uint8_t code) { return zanth::kBuiltinFontGlyphs[code - 32]; }

class ScreenText : public DisplayScript {};

TEST_F(ScreenText, GlyphsMatchTheirBitPatterns) {
  // Code page 437's letters with accents and signs, and 'A'; characters
  // without a glyph in the font print as its first glyph, a blank.
  struct Glyph {
    uint8_t code;
    uint8_t rows[16];
  } const glyphs[] = {
      {'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
      {160, {0x00, 0x18, 0x30, 0x60, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0xCC, 0xCC, 0x76, 0x00, 0x00, 0x00, 0x00}},
      {161, {0x00, 0x0C, 0x18, 0x30, 0x00, 0x38, 0x18, 0x18, 0x18, 0x18, 0x18, 0x3C, 0x00, 0x00, 0x00, 0x00}},
      {162, {0x00, 0x18, 0x30, 0x60, 0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00, 0x00, 0x00, 0x00}},
      {163, {0x00, 0x18, 0x30, 0x60, 0x00, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x76, 0x00, 0x00, 0x00, 0x00}},
      {164, {0x00, 0x00, 0x76, 0xDC, 0x00, 0xDC, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00, 0x00, 0x00, 0x00}},
      {165, {0x76, 0xDC, 0x00, 0xC6, 0xE6, 0xF6, 0xFE, 0xDE, 0xCE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
      {166, {0x00, 0x3C, 0x6C, 0x6C, 0x3E, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {167, {0x00, 0x38, 0x6C, 0x6C, 0x38, 0x00, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {168, {0x00, 0x00, 0x30, 0x30, 0x00, 0x30, 0x30, 0x60, 0xC0, 0xC6, 0xC6, 0x7C, 0x00, 0x00, 0x00, 0x00}},
      {169, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0xC0, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {170, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x06, 0x06, 0x06, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {171, {0x00, 0xC0, 0xC0, 0xC2, 0xC6, 0xCC, 0x18, 0x30, 0x60, 0xCE, 0x9B, 0x06, 0x0C, 0x1F, 0x00, 0x00}},
      {172, {0x00, 0xC0, 0xC0, 0xC2, 0xC6, 0xCC, 0x18, 0x30, 0x66, 0xCE, 0x96, 0x3E, 0x06, 0x06, 0x00, 0x00}},
      {173, {0x00, 0x00, 0x18, 0x18, 0x00, 0x18, 0x18, 0x18, 0x3C, 0x3C, 0x3C, 0x18, 0x00, 0x00, 0x00, 0x00}},
      {174, {0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x6C, 0xD8, 0x6C, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {175, {0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x6C, 0x36, 0x6C, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {31, {}},
      {200, {}},
  };
  std::string text;
  for (const Glyph& g : glyphs) text += char(g.code);
  text += 'A';  // a letter last, so that nothing at the end counts as a blank
  const zthtest::PaletteImage shot = RunForSnapshot("SCREENGRAPHICS R 320 40\nSCREENCLEAR 1\nTEXTCOLOR 63\n"
                                                    "TEXTBACKCOLOR 2\nTEXT \"" + text + "\"\n");
  for (size_t i = 0; i < std::size(glyphs); ++i)
    ExpectCell(shot, uint32_t(8 * i), 0, glyphs[i].rows, 63, 2, "character " + std::to_string(glyphs[i].code));
}

TEST_F(ScreenText, CutAtTheRightEdgeAndKeptOnTheBottomLine) {
  // 100 x 40: twelve cells a line and room for a second line only.
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENGRAPHICS R 100 40\nSCREENCLEAR 1\nTEXTCOLOR 63\nTEXTBACKCOLOR 2\n"
      "TEXT \"ABCDEFGHIJKLMNOP\"\nTEXTX X1\nTEXTY Y1\n"
      "TEXT \"xy\"\nTEXTX X2\nTEXTY Y2\n"
      "TEXT \"zz\"\nTEXTX X3\n"
      "TEXTNOCR \"0123456789\"\nTEXTX X4\nTEXTY Y4\n");
  EXPECT_EQ(Var("X1"), "0");
  EXPECT_EQ(Var("Y1"), "16");
  EXPECT_EQ(Var("X2"), "16");  // no room below: the line feed changes nothing
  EXPECT_EQ(Var("Y2"), "16");
  EXPECT_EQ(Var("X3"), "32");  // the next text goes on after the previous one
  EXPECT_EQ(Var("X4"), "96");  // eight of ten fit
  EXPECT_EQ(Var("Y4"), "16");
  for (int i = 0; i < 12; ++i) ExpectCell(shot, 8 * i, 0, Builtin(uint8_t('A' + i)), 63, 2, "first line");
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 96; x < 100; ++x) ASSERT_EQ(At(shot, x, y), 1) << x << "," << y;
  const std::string second = "xyzz01234567";
  for (size_t i = 0; i < second.size(); ++i)
    ExpectCell(shot, uint32_t(8 * i), 16, Builtin(uint8_t(second[i])), 63, 2, "second line " + std::to_string(i));
  for (uint32_t x = 0; x < 100; ++x) ASSERT_EQ(At(shot, x, 39), 1) << "below the text, column " << x;
}

TEST_F(ScreenText, TransparentColoursLeaveTheScreen) {
  struct Case {
    int colour, back, trans;
    uint8_t set, clear;  // 5 = the screen as it was
  } const cases[] = {
      {9, 3, 128, 9, 3},  // both drawn
      {9, 3, 3, 9, 5},    // background off: only the strokes
      {9, 3, 9, 5, 3},    // text colour off: only the background
      {9, 9, 9, 5, 9},    // both equal the transparent colour: the background is still drawn
  };
  std::string script = "SCREENGRAPHICS R 64 80\nSCREENCLEAR 5\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    script += "TEXTCOLOR " + std::to_string(c.colour) + "\nTEXTBACKCOLOR " + std::to_string(c.back) +
              "\nTEXTTRANSCOLOR " + std::to_string(c.trans) + "\nTEXTSETXY 0 " + std::to_string(16 * i) +
              "\nTEXTNOCR \"A\"\n";
  }
  const zthtest::PaletteImage shot = RunForSnapshot(script);
  for (size_t i = 0; i < std::size(cases); ++i)
    ExpectCell(shot, 0, uint32_t(16 * i), Builtin('A'), cases[i].set, cases[i].clear, "case " + std::to_string(i));
}

TEST_F(ScreenText, FontsCutFromABitmapAndTheBuiltInFontBack) {
  // Three 4 x 6 cells in an 8 x 12 bitmap: two on the first row, the third
  // below them.
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENGRAPHICS R 64 40\nSCREENCLEAR 1\nTEXTCOLOR 63\nTEXTBACKCOLOR 2\n"
      "BITMAPALLOC F 8 12\nBITMAPCLEAR F 0\n"
      "BITMAPSETPIXEL F 0 0 7\nBITMAPSETPIXEL F 3 5 7\n"  // A
      "BITMAPSETPIXEL F 5 2 7\n"                          // B
      "BITMAPSETPIXEL F 2 8 7\n"                          // C
      "TEXTFONTFROMBITMAP F 4 6 65 67\n"
      "TEXT \"ABC@\"\n"  // '@' has no glyph: it prints as A
      "TEXTX X1\nTEXTY Y1\n"
      "TEXTFONTFROMBITMAP 0\n"
      "TEXTSETXY 0 20\nTEXT \"A\"\n");
  EXPECT_EQ(Var("X1"), "0");
  EXPECT_EQ(Var("Y1"), "6");
  Canvas want(24, 6, 2);
  want.at(0, 0) = want.at(3, 5) = 63;
  want.at(5, 2) = 63;
  want.at(10, 2) = 63;
  want.at(12, 0) = want.at(15, 5) = 63;
  for (uint32_t y = 0; y < 6; ++y)
    for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(At(shot, x, y), want.at(x, y)) << x << "," << y;
  ExpectCell(shot, 0, 20, Builtin('A'), 63, 2, "built-in A");
}

TEST_F(ScreenText, BitmapTextBlocksAndListings) {
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENGRAPHICS R 128 96\nSCREENCLEAR 1\nTEXTCOLOR 63\nTEXTBACKCOLOR 2\n"
      "BITMAPALLOC B 20 16\nBITMAPCLEAR B 4\n"
      "BITMAPTEXT B 2 0 \"A\"\n"
      "BITMAPTEXT B 15 0 \"AB\"\n"  // runs off the bitmap: cut there
      "BITMAPTOSCREEN B 100 80\n"
      "VARSET N 5\n"
      "TEXTBEGIN\n"
      "   hi %N%  \n"
      "TEXTend\n"
      "TEXTY T1\n"
      "VARLIST\n"
      "TEXTY T2\n");
  ExpectCell(shot, 102, 80, Builtin('A'), 63, 2, "bitmap text");
  ExpectCell(shot, 0, 0, Builtin('h'), 63, 2, "text block");
  ExpectCell(shot, 24, 0, Builtin('5'), 63, 2, "text block");
  EXPECT_EQ(Var("T1"), "16");
  // Four variables (R, B, N, T1), a line each.
  EXPECT_EQ(Var("T2"), "80");
  ExpectCell(shot, 0, 16, Builtin('R'), 63, 2, "listing");
}

TEST_F(ScreenText, APrintJobTakesTheTextInstead) {
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENGRAPHICS R 64 32\nSCREENCLEAR 1\nPRINTBEGIN 'out.txt'\n"
      "TEXT \"one\"\nTEXTNOCR \"two\"\nTEXTBEGIN\n  three  \nTEXTEND\nPRINTEND\nTEXTX X\nTEXTY Y\n");
  EXPECT_EQ(ReadFile("out.txt"), "one\r\ntwothree\r\n");
  EXPECT_EQ(Var("X"), "0");
  EXPECT_EQ(Var("Y"), "0");
  for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(At(shot, x, 8), 1) << x;
}

TEST_F(ScreenText, FileListOnTheScreen) {
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENGRAPHICS R 320 64\nSCREENCLEAR 1\nTEXTCOLOR 63\nTEXTBACKCOLOR 2\n"
      "FILECREATE F 'a.txt'\nFILELIST\nTEXTY Y\nFILECLOSE F\n");
  EXPECT_EQ(Var("Y"), "16");
  const std::string line = "Number: 5000  File: ";
  for (size_t i = 0; i < line.size(); ++i) ExpectCell(shot, uint32_t(8 * i), 0, Builtin(uint8_t(line[i])), 63, 2, line);
}

class ScreenDrawing : public DisplayScript {};

TEST_F(ScreenDrawing, BoxesLinesPixelsAndClamping) {
  // 100 wide: rows are 104 bytes apart.
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENGRAPHICS R 100 30\nSCREENCLEAR 1\n"
      "SCREENBOX 10 10 1 1 50\n"  // one pixel
      "BITMAPALLOC B 4 4\nBITMAPCLEAR B 1\nBITMAPBOX B 0 0 1 1 51\nBITMAPTOSCREEN B 20 10\n"  // four
      "SCREENBOX 30 5 5 3 52\n"           // exactly 5 x 3
      "SCREENLINE -5 20 20 20 53\n"       // starts at the last column
      "SCREENLINE 40 -1 40 25 54\n"       // starts at the last row
      "SCREENFILLEDBOX 100 0 5 5 55\n"    // beyond the right edge: nothing
      "SCREENFILLEDBOX 95 25 10 10 56\n"  // cut at both edges
      "SCREENFILLEDBOX 0 0 -1 2 57\n"     // a negative width reaches the edge
      "SCREENSETPIXEL 5 5 58\n"
      "SCREENGETPIXEL P 30 5\nSCREENGETPIXEL Q 10 10\n"
      "SCREENWIDTH W\nSCREENHEIGHT H\n");
  Canvas want(100, 30, 1);
  want.at(10, 10) = 50;
  want.Fill(20, 10, 2, 2, 51);
  want.Fill(30, 5, 5, 1, 52);
  want.Fill(30, 7, 5, 1, 52);
  want.Fill(30, 5, 1, 3, 52);
  want.Fill(34, 5, 1, 3, 52);
  want.Fill(20, 20, 80, 1, 53);
  want.Fill(40, 25, 1, 5, 54);
  want.Fill(95, 25, 5, 5, 56);
  want.Fill(0, 0, 100, 2, 57);
  want.at(5, 5) = 58;
  ExpectIndices(shot, want);
  EXPECT_EQ(Var("P"), "52");
  EXPECT_EQ(Var("Q"), "50");
  EXPECT_EQ(Var("W"), "100");
  EXPECT_EQ(Var("H"), "30");
}

TEST_F(ScreenDrawing, OriginMovesDrawingAndText) {
  // 64 x 32 in a 128 x 64 surface: the origin is (32, 16).
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENGRAPHICS R 128 64\nSCREENGRAPHICS R 64 32\nSCREENCLEAR 1\n"
      "SCREENSETPIXEL 0 0 9\nTEXTX X0\nTEXTY Y0\n"
      "SCREENADJUSTXY 3 4\nSCREENSETPIXEL 0 0 10\nTEXTX X1\nTEXTSETXY 1 1\nTEXTX X2\n");
  EXPECT_EQ(At(shot, 32, 16), 9);
  EXPECT_EQ(At(shot, 3, 4), 10);
  EXPECT_EQ(Var("X0"), "0");
  EXPECT_EQ(Var("Y0"), "0");
  EXPECT_EQ(Var("X1"), "0");
  EXPECT_EQ(Var("X2"), "1");
}

TEST_F(ScreenDrawing, WithoutAWindow) {
  const std::string printed = Run("SCREENWIDTH W\nSCREENHEIGHT H\nSCREENWINDOWHWND N\nSCREENCLEAR 0\n");
  EXPECT_EQ(Var("W"), "80");
  EXPECT_EQ(Var("H"), "25");
  EXPECT_EQ(Var("N"), "0");
  EXPECT_NE(ErrorText(printed).find("A window hasn't been created yet (use ScreenGraphics first)."), std::string::npos)
      << printed;
  EXPECT_EQ(Run("TEXT \"x\"\n").find("Command not available"), std::string::npos);
}

TEST_F(ScreenDrawing, WindowSettingsForTheNextWindow) {
  const std::string printed = Run(
      "SCREENWINDOWTITLE \"\"\nSCREENWINDOWBORDER 1\nSCREENWINDOWPOS 10 20\n"
      "SCREENGRAPHICS R 32 32\nSCREENWINDOWTITLE \"Mine\"\nSCREENWINDOWHWND N\nSCREENWINDOWHPAL P\n"
      "INPUTMSGWIN M 0 0 0 \"Title check\"\n");
  EXPECT_EQ(ErrorText(printed), "");
  EXPECT_NE(Var("N"), "0");
  EXPECT_NE(Var("P"), "0");
  EXPECT_NE(printed.find("[message box] Mine\nTitle check\n"), std::string::npos) << printed;
}

}  // namespace
