// ZanthPlay's full screen on an X server without a window manager: `f`
// makes the window cover the whole screen with the picture scaled up (its
// aspect kept), `f` again brings the window back at its size and place with
// the picture as before; twice over, since the faults showed at the first
// and second presses. Screenshots before, in and after full screen are
// compared with the film's picture pixel for pixel.

#include <array>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_session.h"
#include "tests/support/zth_writer.h"

namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;

// Four quarters of different colours and a white square off the centre:
// any shift, shrink or cut shows.
uint8_t IndexAt(uint32_t x, uint32_t y) {
  if (x >= 100 && x < 112 && y >= 30 && y < 42) return 5;
  return uint8_t(1 + (x >= kWidth / 2 ? 1 : 0) + (y >= kHeight / 2 ? 2 : 0));
}
constexpr uint32_t kColours[6] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFFFFFF};

std::vector<uint8_t> FilmFile() {
  zthtest::Movie m;
  m.width = kWidth;
  m.height = kHeight;
  m.frameRate = 100;
  std::vector<uint8_t> image(kWidth * kHeight);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) image[y * kWidth + x] = IndexAt(x, y);
  m.images = {image, image};
  std::vector<std::array<uint8_t, 3>> palette(256, {0, 0, 0});
  palette[1] = {63, 0, 0};
  palette[2] = {0, 63, 0};
  palette[3] = {0, 0, 63};
  palette[4] = {63, 63, 0};
  palette[5] = {63, 63, 63};
  m.palettes = {palette};
  return zthtest::EncodeMovie(m);
}

// True when the screen rectangle shows the film's picture scaled to fill it.
bool ShowsPicture(const zthtest::ScreenRect& r) {
  const std::vector<uint32_t> px = zthtest::GrabScreen(r);
  if (px.size() != size_t(r.w) * size_t(r.h)) return false;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      if (px[size_t(y) * size_t(r.w) + size_t(x)] != kColours[IndexAt(uint32_t(x) * kWidth / uint32_t(r.w),
                                                                       uint32_t(y) * kHeight / uint32_t(r.h))])
        return false;
  return true;
}

bool Same(const zthtest::ScreenRect& a, const zthtest::ScreenRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

TEST(ZanthPlayFullScreen, InAndOutTwiceWithoutAWindowManager) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  zthtest::TempDir folder("zanth_full");
  zthtest::WriteWholeFile(folder.File("film.zth"), FilmFile());
  zthtest::RunningProgram player(ZANTHPLAY_PATH, {"--loop", "film.zth"}, {"ZANTH_SCALE=2", "SDL_AUDIODRIVER=dummy"},
                                 folder.path(), folder.File("stderr.txt"));
  ASSERT_TRUE(player.started());
  const unsigned long window = zthtest::WaitForWindow("^ZanthPlay - film.zth$");
  ASSERT_NE(window, 0u) << "no window appeared";
  zthtest::ScreenRect windowed;
  ASSERT_TRUE(zthtest::WaitUntil([&] {
    windowed = zthtest::WindowRect(window);
    return windowed.w == 320 && windowed.h == 240 && ShowsPicture(windowed);
  })) << "the picture never appeared at scale 2";
  zthtest::SaveScreenshot("zanthplay_before");

  const zthtest::ScreenRect screen{0, 0, 800, 600};
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    zthtest::PressKeys(window, "f");
    // 800 x 600 has the picture's aspect: it fills the screen at 5 x.
    const bool full = zthtest::WaitUntil([&] { return Same(zthtest::WindowRect(window), screen) && ShowsPicture(screen); });
    zthtest::SaveScreenshot("zanthplay_full" + std::to_string(round));
    ASSERT_TRUE(full) << "full screen does not show the whole picture over the whole screen";
    zthtest::PressKeys(window, "f");
    const bool back = zthtest::WaitUntil([&] {
      return Same(zthtest::WindowRect(window), windowed) && ShowsPicture(windowed);
    });
    zthtest::SaveScreenshot("zanthplay_after" + std::to_string(round));
    ASSERT_TRUE(back) << "the window did not come back at its size and place with its picture";
  }
  EXPECT_FALSE(player.Ended()) << "ZanthPlay ended";
  zthtest::PressKeys(window, "q");
  ASSERT_TRUE(player.Ended(10000)) << "q did not end ZanthPlay";
  EXPECT_EQ(player.exitCode(), 0) << zthtest::ReadWholeFile(folder.File("stderr.txt"));
}

}  // namespace
