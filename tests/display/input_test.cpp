// Keys, clicks, mouse areas, time-outs, the line editor, the input box, the
// message box and the tone, driven by scripted input as a user would drive
// them.

#include <cmath>
#include <cstdlib>

#include "display/bitmap.h"
#include "display/font.h"
#include "display/screen_draw.h"
#include "display/surface.h"
#include "display/window.h"
#include "platform/events.h"
#include "platform/scripted_events.h"
#include "player/input_wait.h"
#include "tests/display/display_fixture.h"
#include "tests/support/wav_file.h"

namespace {

// Palette index at (x, y) of the row-major snapshot; vector::at throws rather than reading past
// the end.
uint8_t At(const zthtest::PaletteImage& shot, uint32_t x, uint32_t y) {
  return shot.indices.at(size_t{y} * shot.width + x);
}

// Compares the 8 x 16 cell at (x, y) with the built-in glyph for code, whose table starts at
// character 32. Bit 7 of each row byte is the leftmost column; set bits must show set and clear
// bits clear.
void ExpectCell(const zthtest::PaletteImage& shot, uint32_t x, uint32_t y, uint8_t code, uint8_t set, uint8_t clear) {
  const uint8_t* rows = zanth::kBuiltinFontGlyphs[code - 32];
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t c = 0; c < 8; ++c)
      ASSERT_EQ(int(At(shot, x + c, y + r)), int((rows[r] & (0x80 >> c)) ? set : clear))
          << "'" << char(code) << "' at " << x << "," << y << " row " << r << " column " << c;
}

class Input : public DisplayScript {};

// Every event is due at time 0 and each INPUTCHAR takes the next one, so event i answers K i; a
// window close reads as ALT F4, shift+a as A and shift+Tab as BACKTAB.
TEST_F(Input, KeyNames) {
  struct Case {
    const char* event;
    const char* name;
  } const cases[] = {
      {"key a", "a"},           {"key space", "SPACE"},         {"key F5", "F5"},
      {"key shift+F5", "SHIFT F5"}, {"key alt+F10", "ALT F10"}, {"key ctrl+F3", "CONTROL F3"},
      {"key F10", "F10"},       {"key Left", "LEFT"},           {"key Up", "UP"},
      {"key Right", "RIGHT"},   {"key Down", "DOWN"},           {"key PageUp", "PAGEUP"},
      {"key PageDown", "PAGEDOWN"}, {"key Home", "HOME"},       {"key End", "END"},
      {"key Insert", "INSERT"}, {"key Delete", "DELETE"},       {"key Escape", "ESCAPE"},
      {"key Return", "ENTER"},  {"key Backspace", "BACKSPACE"}, {"key Tab", "TAB"},
      {"key shift+Tab", "BACKTAB"}, {"key shift+a", "A"},       {"key alt+F4", "ALT F4"},
      {"close", "ALT F4"},      {"text z", "z"},
  };
  std::string events, script = "SCREENGRAPHICS R 64 48\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    events += "0 " + std::string(cases[i].event) + "\n";
    script += "INPUTCHAR K" + std::to_string(i) + "\n";
  }
  Events(events);
  const std::string printed = Run(script);
  EXPECT_EQ(ErrorText(printed), "") << printed;
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Var("K" + std::to_string(i)), cases[i].name) << cases[i].event;
}

// Clicks fall due at 200 + 150 i ms, and each case's commands run before its INPUTCHAR. The pushes
// stack: the first saves A and B, the second saves X, so the first pop brings back X and the
// second brings back A and B without X.
TEST_F(Input, ClicksOnOverlappingAreasAndTheAreaStack) {
  // Each click comes while the script waits for it.
  struct Case {
    const char* click;
    const char* commandsBefore;
    const char* name;
  } const cases[] = {
      {"click 60 60", "", "B"},                 // in both: the later area
      {"click 10 10", "", "A"},
      {"click 300 190", "", "LEFT MOUSE"},      // outside every area
      {"click 60 60 right", "", "RIGHT MOUSE"},
      {"click 60 60", "MOUSEREMOVE 'b'\n", "B"},  // names match exactly
      {"click 60 60", "MOUSEPUSHANDREMOVEALL\nMOUSEADD 'X' 0 0 320 200 0\n", "X"},
      {"click 300 190", "MOUSEPUSHANDREMOVEALL\n", "LEFT MOUSE"},  // none active
      {"click 60 60", "MOUSEPOP\n", "X"},
      {"click 60 60", "MOUSEPOP\n", "B"},       // back as before the first push; X is gone
      {"click 60 60", "MOUSEREMOVE 'B'\n", "A"},
      {"click 60 60", "MOUSEREMOVEALL\n", "LEFT MOUSE"},
      {"click 10 10", "MOUSEADD 'Z' 0 0 50 50 0\nSCREENGRAPHICS R 320 200\n", "LEFT MOUSE"},  // a new screen has none
  };
  std::string events, script = "SCREENGRAPHICS R 320 200\nMOUSEADD 'A' 0 0 100 100 0\nMOUSEADD 'B' 50 50 100 100 0\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    events += std::to_string(200 + 150 * i) + " " + cases[i].click + "\n";
    script += std::string(cases[i].commandsBefore) + "INPUTCHAR C" + std::to_string(i) + "\n";
  }
  Events(events);
  const std::string printed = Run(script);
  EXPECT_EQ(ErrorText(printed), "") << printed;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Var("C" + std::to_string(i)), cases[i].name) << "click " << i << ": " << cases[i].click;
}

// Rejected are a last argument of 9000, which names no bitmap, an empty name and a missing last
// number; after that, adding 129 areas to one screen must make some MOUSEADD fail.
TEST_F(Input, AreaErrors) {
  struct Case {
    const char* script;
    const char* error;
  } const cases[] = {
      {"MOUSEADD 'A' 0 0 5 5 9000\n", "Bad frame parameter:"},
      {"MOUSEADD '' 0 0 5 5 0\n", "Needed a non-empty parameter in command:"},
      {"MOUSEADD 'A' 0 0 5 5\n", "Needed a number in command:"},
  };
  for (const Case& c : cases) {
    const std::string printed = Run(std::string("SCREENGRAPHICS R 32 32\n") + c.script);
    EXPECT_NE(ErrorText(printed).find(c.error), std::string::npos) << c.script << printed;
  }
  std::string full = "SCREENGRAPHICS R 32 32\n";
  for (int i = 0; i < 129; ++i) full += "MOUSEADD 'A" + std::to_string(i) + "' 0 0 5 5 0\n";
  EXPECT_NE(ErrorText(Run(full)).find("Could not add mouse area in command:"), std::string::npos);
}

// The move at 100 ms puts the pointer at (120, 60), inside area P, and the 400 ms wait then times
// out. MOUSESETXY 5 6 moves the pointer out of every area, yet the snapshot is expected to hold
// P's 4 x 4 bitmap from (120, 60) to (123, 63), with (124, 63) just past it.
TEST_F(Input, TheCursorBitmapOfTheAreaUnderThePointer) {
  Events("100 move 120 60\n");
  const zthtest::PaletteImage shot = RunForSnapshot(
      "SCREENGRAPHICS R 320 200\nSCREENCLEAR 1\n"
      "BITMAPALLOC P 4 4\nBITMAPCLEAR P 77\nBITMAPSETPIXEL P 0 0 0\n"
      "MOUSEADD 'P' 100 50 50 50 P\n"
      "INPUTCHARORDELAY K 400\nMOUSEX X\nMOUSEY Y\nMOUSEAREA A\n"
      "MOUSESETXY 5 6\nMOUSEX X2\nMOUSEY Y2\nMOUSEAREA A2\nMOUSEPRESENT M\n");
  EXPECT_EQ(Var("K"), "DELAY");
  EXPECT_EQ(Var("X"), "120");
  EXPECT_EQ(Var("Y"), "60");
  EXPECT_EQ(Var("A"), "P");
  EXPECT_EQ(Var("X2"), "5");
  EXPECT_EQ(Var("Y2"), "6");
  EXPECT_EQ(Var("A2"), "");
  EXPECT_EQ(Var("M"), "1");
  EXPECT_EQ(At(shot, 120, 60), 1);  // the bitmap's 0 is transparent
  EXPECT_EQ(At(shot, 123, 63), 77);
  EXPECT_EQ(At(shot, 124, 63), 1);
}

// q is due at 700 ms: the 300 ms wait ends without it, the 5000 ms wait ends when q arrives, and a
// negative delay also gives DELAY. The last INPUTCHAR has no event left, so the run stops there
// with a printed note and no error box, which leaves K4 and AFTER unset.
TEST_F(Input, TimeOuts) {
  Events("700 key q\n");
  const std::string printed = Run(
      "SCREENGRAPHICS R 64 48\n"
      "SYSTEMTIMER T0\nINPUTCHARORDELAY K1 300\nSYSTEMTIMER T1\n"
      "INPUTCHARORDELAY K2 5000\nSYSTEMTIMER T2\n"
      "INPUTCHARORDELAY K3 -7\n"
      "INPUTCHAR K4\nVARSET AFTER 1\n");
  EXPECT_EQ(Var("K1"), "DELAY");
  const int waited = std::atoi(Var("T1").c_str()) - std::atoi(Var("T0").c_str());
  EXPECT_GE(waited, 300);
  EXPECT_LT(waited, 3000);
  EXPECT_EQ(Var("K2"), "q");
  EXPECT_LT(std::atoi(Var("T2").c_str()) - std::atoi(Var("T0").c_str()), 4000);
  EXPECT_EQ(Var("K3"), "DELAY");
  // Nothing is left to answer the last wait: the script ends there.
  EXPECT_EQ(Var("K4"), "");
  EXPECT_EQ(Var("AFTER"), "");
  EXPECT_NE(printed.find("scripted input has run out"), std::string::npos) << printed;
  EXPECT_EQ(ErrorText(printed), "");
}

// Case i is due at 100 + 100 i ms, and its '|' pieces become separate event lines with the same
// time. Each prompt gets its own 16-pixel row, so case i is read back from y = 16 i; a maximum of
// 3 cuts abcd to abc, and Escape returns nothing while ab stays on the screen.
TEST_F(Input, LineEditing) {
  struct Case {
    const char* events;  // event lines separated by '|', all due together
    int maximum;
    const char* line;
    const char* shown;  // what stays on the screen after the prompt
  } const cases[] = {
      {"text abcd|key Return", 3, "abc", "abc"},
      {"text ab|key Escape", 5, "", "ab"},
      {"key Return", 5, "", ""},
      {"text abx|key Backspace|text c|key Return", 5, "abc", "abc"},
      {"key Backspace|text a|key F5|key Return", 5, "a", "a"},  // special keys are ignored
  };
  std::string events, script = "SCREENGRAPHICS R 160 100\nSCREENCLEAR 1\nTEXTCOLOR 63\nTEXTBACKCOLOR 2\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string at = std::to_string(100 + 100 * i) + " ";
    std::string lines = cases[i].events;
    // The search resumes at the replaced position; the inserted newline and time contain no '|',
    // so each mark is replaced once.
    for (size_t p = 0; (p = lines.find('|', p)) != std::string::npos;) lines.replace(p, 1, "\n" + at);
    events += at + lines + "\n";
    script += "INPUTSTR S" + std::to_string(i) + " " + std::to_string(cases[i].maximum) + " \"N:\"\n";
  }
  Events(events);
  const zthtest::PaletteImage shot = RunForSnapshot(script);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Var("S" + std::to_string(i)), cases[i].line) << "case " << i;
    const std::string shown = std::string("N:") + cases[i].shown;
    for (size_t c = 0; c < shown.size(); ++c)
      ExpectCell(shot, uint32_t(8 * c), uint32_t(16 * i), uint8_t(shown[c]), 63, 2);
    // After it the screen as it was, or the background where a backspace erased.
    const uint8_t after = At(shot, uint32_t(8 * shown.size()), uint32_t(16 * i + 8));
    EXPECT_TRUE(after == 1 || after == 2) << "case " << i;
  }
}

// All answers are due at 0 and go to the boxes in order; the last case has no answer, so its box
// keeps its default. The stored codes in the table are ok 1, cancel 2, yes 4 and no 8, and the
// printed output must name each box with its text.
TEST_F(Input, MessageBoxButtons) {
  struct Case {
    int buttons;
    const char* answer;  // nullptr: the box is left to its default
    const char* stored;
  } const cases[] = {
      {0, "ok", "1"}, {2, "cancel", "2"}, {2, "ok", "1"}, {6, "no", "8"}, {4, "yes", "4"},
      {8, "no", "8"}, {6, "cancel", "2"}, {6, nullptr, "4"},
  };
  std::string events, script;
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].answer) events += "0 box " + std::string(cases[i].answer) + "\n";
    script += "INPUTMSGWIN M" + std::to_string(i) + " 5 5 " + std::to_string(cases[i].buttons) + " \"Box " +
              std::to_string(i) + "\"\n";
  }
  Events(events);
  const std::string printed = Run(script);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Var("M" + std::to_string(i)), cases[i].stored) << "box " << i;
    EXPECT_NE(printed.find("[message box] ZanthScript\nBox " + std::to_string(i) + "\n"), std::string::npos);
  }
}

// Parsing lowercases button names and orders events by time, so the 500 ms no comes after the 100
// ms yes; an unknown button and a bare box are reported by line number and dropped. In the run,
// yes answers the first box, no the second, and the third gets its default 1.
TEST_F(Input, BoxAnswersGoInTheOrderOfTheirTimes) {
  const platform::EventScript parsed =
      platform::ParseEventScript("500 box No\n100 box YES\n0 box maybe\n0 box\n");
  ASSERT_EQ(parsed.events.size(), 2u);
  EXPECT_EQ(parsed.events[1].text, "no");
  EXPECT_EQ(parsed.errors, (std::vector<std::string>{"line 3: unknown button 'maybe'", "line 4: box needs one button"}));
  // The earliest answer goes to the first box, whenever that box shows.
  Events("500 box no\n100 box yes\n");
  Run("INPUTMSGWIN A 0 0 4 \"first\"\nINPUTMSGWIN B 0 0 4 \"second\"\nINPUTMSGWIN C 0 0 2 \"third\"\n");
  EXPECT_EQ(Var("A"), "4");
  EXPECT_EQ(Var("B"), "8");
  EXPECT_EQ(Var("C"), "1");  // none left: the default button
}

// 200 ms at 44100 Hz is 8820 mono 16-bit samples, which is 17640 bytes; the 10 Hz tone and the
// zero-length one add none. 440 Hz for 0.2 s is 88 periods with two sign changes each, 176, which
// equals 2 x 440 / 5.
TEST_F(Input, ToneGoesToTheCaptureAndTakesItsTime) {
  setenv("ZANTH_AUDIO_CAPTURE", (folder_ + "/cap.wav").c_str(), 1);
  const std::string printed = Run("SYSTEMTIMER T0\nSOUND 440 200\nSYSTEMTIMER T1\nSOUND 10 50\nSOUND 440 0\n");
  EXPECT_EQ(ErrorText(printed), "");
  EXPECT_GE(std::atoi(Var("T1").c_str()) - std::atoi(Var("T0").c_str()), 200);
  const zthtest::WavFile wav = zthtest::ReadWav(folder_ + "/cap_7.wav");
  ASSERT_EQ(wav.rate, 44100u);
  ASSERT_EQ(wav.channels, 1);
  ASSERT_EQ(wav.bits, 16);
  // Only the first tone sounds: 10 Hz is below what a tone can be.
  ASSERT_EQ(wav.data.size(), 8820u * 2);
  int changes = 0;
  int16_t previous = 0;
  // Samples are read as little-endian signed 16-bit values.
  for (size_t i = 0; i + 1 < wav.data.size(); i += 2) {
    const int16_t v = int16_t(wav.data[i] | wav.data[i + 1] << 8);
    if (i > 0 && (v < 0) != (previous < 0)) ++changes;
    previous = v;
  }
  EXPECT_NEAR(changes, 2 * 440 / 5, 2);  // two sign changes a period, for a fifth of a second
}

// The input box is taken with the window as the system closes it while the
// box waits for typing.
class InputBox : public DisplayScript {};

// The quit posted before the call closes the window while the box waits, so the call returns ""
// and the snapshot keeps the box. Centred at (-1, -1), the box's left edge is (320 - 72) / 2 = 124
// and its top is (200 - 96) / 2 = 52; an x of 43 lands at 40.
TEST_F(InputBox, Geometry) {
  struct Case {
    int32_t x, y;
    uint32_t left, top;  // where the box lands
  } const cases[] = {{40, 30, 40, 30}, {43, 30, 40, 30}, {-1, -1, 124, 52}};
  for (const Case& c : cases) {
    zanth::ResetDisplayState();
    ASSERT_TRUE(zanth::OpenGraphicsScreen(320, 200));
    zanth::ScreenClear(1);
    zanth::TextOutput().colour = 63;
    zanth::TextOutput().background = 2;
    platform::Event quit;
    quit.kind = platform::EventKind::kQuit;
    platform::PostEvent(quit);
    EXPECT_EQ(zanth::InputStringWindow(c.x, c.y, 5, "Name?"), "");
    zthtest::PaletteImage shot;
    ASSERT_TRUE(zthtest::ReadPalettePng(folder_ + "/snap.png", shot));
    // (5 + 4) cells by 6 cell heights: 72 x 96.
    const uint32_t l = c.left, t = c.top;
    // One pixel outside each edge shows the screen's 1, and each inner corner shows the box's
    // background 2.
    EXPECT_EQ(At(shot, l - 1, t), 1) << c.x;
    EXPECT_EQ(At(shot, l, t), 2);
    EXPECT_EQ(At(shot, l + 71, t + 95), 2);
    EXPECT_EQ(At(shot, l + 72, t + 95), 1);
    EXPECT_EQ(At(shot, l, t + 96), 1);
    // The frame one pixel inside the edge.
    for (uint32_t x = 1; x <= 70; ++x) {
      ASSERT_EQ(At(shot, l + x, t + 1), 63) << x;
      ASSERT_EQ(At(shot, l + x, t + 94), 63) << x;
    }
    for (uint32_t y = 1; y <= 94; ++y) {
      ASSERT_EQ(At(shot, l + 1, t + y), 63) << y;
      ASSERT_EQ(At(shot, l + 70, t + y), 63) << y;
    }
    // The field: from (16 - 4, 60) to (12 + 6 x 8, 80).
    for (uint32_t x = 12; x <= 60; ++x) {
      ASSERT_EQ(At(shot, l + x, t + 60), 63) << x;
      ASSERT_EQ(At(shot, l + x, t + 80), 63) << x;
    }
    EXPECT_EQ(At(shot, l + 11, t + 60), 2);
    EXPECT_EQ(At(shot, l + 61, t + 70), 2);
    EXPECT_EQ(At(shot, l + 12, t + 70), 63);
    EXPECT_EQ(At(shot, l + 60, t + 70), 63);
    // The prompt, centred, 24 pixels down.
    ExpectCell(shot, l + 16, t + 24, 'N', 63, 2);
    ExpectCell(shot, l + 48, t + 24, '?', 63, 2);
  }
  zanth::ResetDisplayState();
}


// A quit during WaitForInput reads as ALT F4 and removes the window; after reopening, a quit
// during ReadLine returns the default text cut to the maximum of 7, which is default.
TEST_F(InputBox, TheWindowGoingAwayEndsTheWaits) {
  zanth::ResetDisplayState();
  platform::Event quit;
  quit.kind = platform::EventKind::kQuit;
  ASSERT_TRUE(zanth::OpenGraphicsScreen(64, 48));
  platform::PostEvent(quit);
  EXPECT_EQ(zanth::WaitForInput(-1), "ALT F4");
  EXPECT_FALSE(zanth::DisplayWindowExists());
  ASSERT_TRUE(zanth::OpenGraphicsScreen(64, 48));
  platform::PostEvent(quit);
  EXPECT_EQ(zanth::ReadLine("default text", 7), "default");
  zanth::ResetDisplayState();
}


// Here the box is far larger than the screen, and both screen corners are expected to show the
// box's background 2, so only the inside of the clipped box is seen.
TEST_F(InputBox, ABoxLargerThanTheScreenKeepsToTheScreen) {
  // A font of 200 x 200 cells: the box is 5400 x 1200 pixels, over a 64 x 48 screen.
  zanth::ResetDisplayState();
  ASSERT_TRUE(zanth::OpenGraphicsScreen(64, 48));
  zanth::Bitmap cells;
  cells.width = 200;
  cells.height = 200;
  cells.pixels.assign(200 * 200, 1);
  ASSERT_TRUE(zanth::SetFontFromBitmap(cells, 200, 200, 65, 65));
  zanth::ScreenClear(1);
  zanth::TextOutput().colour = 63;
  zanth::TextOutput().background = 2;
  platform::Event quit;
  quit.kind = platform::EventKind::kQuit;
  platform::PostEvent(quit);
  EXPECT_EQ(zanth::InputStringWindow(-1, -1, 20, "AAAAA"), "");
  zthtest::PaletteImage shot;
  ASSERT_TRUE(zthtest::ReadPalettePng(folder_ + "/snap.png", shot));
  // The middle of a huge box: all background.
  EXPECT_EQ(At(shot, 0, 0), 2);
  EXPECT_EQ(At(shot, 63, 47), 2);
  zanth::ResetDisplayState();
}

}  // namespace
