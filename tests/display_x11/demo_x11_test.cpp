// The demo as a newcomer sees it in a real window (demo/run.sh on Xvfb, no
// window manager, no system message box): the menu in its own bright colours,
// the film's caption keeping its white while the film's palette is on the
// screen, the menu's colours intact afterwards, and q asking in the window
// whether to leave (No stays, Yes ends the demo), answered by keys.

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/support/box_on_screen.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_session.h"

namespace {

constexpr int kScale = 2;  // ZANTH_SCALE: window pixels per screen pixel of the demo
constexpr uint32_t kTitleBar = 0x2858B8, kPlayButton = 0x2E9E48, kHint = 0xD0D0D0, kWhite = 0xFFFFFF;

// The window pixel at the centre of demo screen pixel (x, y).
uint32_t PixelAt(const std::vector<uint32_t>& window, int x, int y) {
  const size_t i = size_t(y * kScale + kScale / 2) * 320 * kScale + size_t(x * kScale + kScale / 2);
  return i < window.size() ? window[i] : 0xFFFFFFFFu;
}

TEST(DemoOnX, BrightMenuSteadyCaptionAndAQuestionInTheWindow) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  zthtest::TempDir folder("zanth_demo_x11");
  // In a sanitizer build the GL driver that SDL unloads at its end leaves
  // blocks the leak checker cannot name (every run with a real window shows
  // them); the demo's own allocations are checked by demo_headless.
  zthtest::RunningProgram demo("/bin/bash", {ZANTH_SOURCE_DIR "/demo/run.sh"},
                               {"ZANTH_BUILD=" ZANTH_BUILD_DIR, "ZANTH_DEMO_DIR=" + folder.File("demo"),
                                "ZANTH_SCALE=2", "SDL_AUDIODRIVER=dummy", "LSAN_OPTIONS=detect_leaks=0"},
                               folder.path(), folder.File("stderr.txt"));
  ASSERT_TRUE(demo.started());
  // Drawing the pictures and compressing the film come first.
  const unsigned long window = zthtest::WaitForWindow("^Zanther demo$", 60000);
  ASSERT_NE(window, 0u) << "no window appeared\n" << zthtest::ReadWholeFile(folder.File("stderr.txt"));
  // Without a window manager the input focus is wherever the last program
  // left it: give it to the demo, as a person's click on a window would.
  zthtest::ShellOutput("xdotool windowfocus --sync " + std::to_string(window) + " 2>&1");
  zthtest::ScreenRect rect;
  std::vector<uint32_t> menu;
  auto menuShown = [&] {
    rect = zthtest::WindowRect(window);
    menu = zthtest::GrabScreen(rect);
    if (rect.w != 320 * kScale || rect.h != 240 * kScale || PixelAt(menu, 4, 4) != kTitleBar ||
        PixelAt(menu, 50, 70) != kPlayButton)
      return false;
    // The hint below the buttons is written last, just before the menu waits.
    for (int x = 8; x < 300; ++x)
      for (int y = 204; y < 220; ++y)
        if (PixelAt(menu, x, y) == kHint) return true;
    return false;
  };
  const bool shown = zthtest::WaitUntil(menuShown, 30000);
  zthtest::SaveScreenshot("demo_menu");
  ASSERT_TRUE(shown) << "the menu never appeared in its colours: window " << rect.w << "x" << rect.h
                     << ", title bar #" << std::hex << PixelAt(menu, 4, 4) << ", film button #" << PixelAt(menu, 50, 70);
  size_t white = 0;
  for (const uint32_t p : menu) white += p == kWhite;
  EXPECT_GT(white, 1000u) << "the menu's white is not #FFFFFF";

  // The film: its caption below the picture stays white on black while the
  // film's palette is on the screen.
  // P plays the film (clicks on the menu's mouse areas are the headless demo test's).
  zthtest::PressKeys(window, "p");
  std::vector<uint32_t> playing;
  const bool started = zthtest::WaitUntil([&] {
    playing = zthtest::GrabScreen(rect);
    return PixelAt(playing, 160, 70) != 0 && PixelAt(playing, 4, 4) == 0;  // the film's sky, the menu cleared
  });
  zthtest::SaveScreenshot("demo_film");
  ASSERT_TRUE(started) << "the film did not start";
  size_t captionWhite = 0, captionOther = 0;
  for (int y = 200; y < 216; ++y)
    for (int x = 52; x < 52 + 26 * 8; ++x) {
      const uint32_t p = PixelAt(playing, x, y);
      if (p == kWhite) ++captionWhite;
      else if (p != 0) ++captionOther;
    }
  EXPECT_GT(captionWhite, 200u) << "the caption is not white while the film plays";
  EXPECT_EQ(captionOther, 0u) << "the caption took the film's colours";

  // Back in the menu after two plays, in the menu's own colours.
  ASSERT_TRUE(zthtest::WaitUntil(menuShown, 30000)) << "the menu did not come back in its colours";
  zthtest::SaveScreenshot("demo_menu_after_film");

  // q asks in the window: No keeps the menu, Yes ends the demo.
  const platform::MessageBoxRequest question = platform::MakeMessageBoxRequest(
      "Zanther demo", "Leave the Zanther demo?", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo, 0);
  zthtest::PressKeys(window, "q");
  const zthtest::BoxOnScreen box = zthtest::ExpectedBox(window, question);
  ASSERT_TRUE(zthtest::WaitUntil([&] { return box.Shown(); })) << "q did not ask in the window";
  zthtest::SaveScreenshot("demo_question");
  zthtest::PressKeys(window, "n");
  EXPECT_TRUE(zthtest::WaitUntil([&] { return zthtest::GrabScreen(rect) == menu; })) << "No did not bring the menu back";
  EXPECT_FALSE(demo.Ended()) << "the demo ended on No";
  zthtest::PressKeys(window, "q");
  ASSERT_TRUE(zthtest::WaitUntil([&] { return box.Shown(); })) << "q did not ask again";
  zthtest::PressKeys(window, "y");
  ASSERT_TRUE(demo.Ended(20000)) << "Yes did not end the demo";
  EXPECT_EQ(demo.exitCode(), 0) << zthtest::ReadWholeFile(folder.File("stderr.txt"));
}

}  // namespace
