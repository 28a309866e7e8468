// ZanthPlay's seeks and steps as a person sees them on an X server: pause,
// step back and forth, go on and jump a second, pause again; after each key
// the window shows exactly the frame that in-order play shows there (read off
// the screen and compared with the film decoded in order, colour by colour).

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tests/support/band_film.h"
#include "tests/support/decoded_frames.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_session.h"

namespace {

constexpr uint32_t kW = 64, kH = 48, kFrames = 60, kScale = 2;

// One private X server for this program.
const auto* const kServer = testing::AddGlobalTestEnvironment(new zthtest::XvfbServer);

std::vector<uint8_t> FilmFile() {
  zthtest::BandFilmSpec spec;
  spec.width = kW;
  spec.height = kH;
  spec.frames = kFrames;
  spec.frameRate = 100;
  spec.paletteEvery = 10;
  return zthtest::BandFilm(spec);
}

// The frame a play-order position shows (the ring frame stands in for frame
// 0 of the later laps: kFrames).
uint32_t FrameAt(size_t position) {
  if (position < kFrames) return uint32_t(position);
  const size_t inLap = (position - kFrames) % kFrames;
  return inLap == 0 ? kFrames : uint32_t(inLap);
}

class Screen {
 public:
  Screen(const zthtest::DecodedFrames& played, const zthtest::ScreenRect& r) : played_(played), rect_(r) {}

  // The play-order positions whose picture the window shows now.
  std::vector<size_t> Positions() const {
    const std::vector<uint32_t> px = zthtest::GrabScreen(rect_);
    std::vector<size_t> found;
    if (px.size() != size_t(kW * kScale) * kH * kScale) return found;
    for (size_t i = 0; i < played_.pixels.size(); ++i)
      if (Shows(px, i)) found.push_back(i);
    return found;
  }

  // Waits until the window shows one frame of the film; its frame number, or -1.
  int SettledFrame() const {
    int frame = -1;
    zthtest::WaitUntil([&] {
      const std::vector<size_t> at = Positions();
      frame = at.empty() ? -1 : int(FrameAt(at.front()));
      return frame >= 0;
    }, 3000);
    return frame;
  }

 private:
  bool Shows(const std::vector<uint32_t>& px, size_t i) const {
    const std::vector<uint8_t>& indices = played_.pixels[i];
    const std::vector<uint8_t>& colours = played_.palettes[i];
    for (uint32_t y = 0; y < kH * kScale; ++y)
      for (uint32_t x = 0; x < kW * kScale; ++x) {
        const uint8_t index = indices[(y / kScale) * kW + x / kScale];
        const uint32_t rgb = uint32_t(colours[3 * index]) << 16 | uint32_t(colours[3 * index + 1]) << 8 |
                             colours[3 * index + 2];
        if (px[size_t(y) * kW * kScale + x] != rgb) return false;
      }
    return true;
  }

  const zthtest::DecodedFrames& played_;
  zthtest::ScreenRect rect_;
};

TEST(ZanthPlaySeeks, StepsAndSeeksShowTrueFramesInTheWindow) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  zthtest::TempDir folder("zanth_seek_x11");
  zthtest::WriteWholeFile(folder.File("film.zth"), FilmFile());
  zthtest::DecodedFrames played;
  ASSERT_TRUE(zthtest::DecodeInPlayOrder(folder.File("film.zth"), 3 * kFrames, played));
  zthtest::RunningProgram player(ZANTHPLAY_PATH, {"--loop", "film.zth"}, {"ZANTH_SCALE=2", "SDL_AUDIODRIVER=dummy"},
                                 folder.path(), folder.File("stderr.txt"));
  ASSERT_TRUE(player.started());
  const unsigned long window = zthtest::WaitForWindow("^ZanthPlay - film.zth$");
  ASSERT_NE(window, 0u) << "no window appeared";
  const Screen screen(played, zthtest::WindowRect(window));
  ASSERT_GE(screen.SettledFrame(), 0) << "the window never showed a frame of the film";
  usleep(800000);

  zthtest::PressKeys(window, "space");
  usleep(300000);
  const int paused = screen.SettledFrame();
  ASSERT_GE(paused, 0) << "paused on a picture that is no frame of the film";
  if (paused == int(kFrames) || paused < 4) GTEST_SKIP() << "paused at the lap's join";
  // Steps while paused: three back, then one on.
  const struct Step {
    const char* keys;
    int offset;
  } steps[] = {{"Left", -1}, {"Left Left", -3}, {"Right", -2}};
  for (const Step& s : steps) {
    zthtest::PressKeys(window, s.keys);
    EXPECT_TRUE(zthtest::WaitUntil([&] { return screen.SettledFrame() == paused + s.offset; }, 3000))
        << "after " << s.keys << " the window shows frame " << screen.SettledFrame() << ", not "
        << paused + s.offset;
  }
  zthtest::SaveScreenshot("zanthplay_stepped");
  // On again, a second ahead while playing, then paused: whatever frame the
  // timing lands on, it is one of the film's own.
  zthtest::PressKeys(window, "space");
  usleep(200000);
  zthtest::PressKeys(window, "Right");
  usleep(150000);
  zthtest::PressKeys(window, "space");
  usleep(300000);
  EXPECT_GE(screen.SettledFrame(), 0) << "after a seek while playing the window shows no frame of the film";
  zthtest::SaveScreenshot("zanthplay_sought");
  zthtest::PressKeys(window, "q");
  ASSERT_TRUE(player.Ended(10000)) << "q did not end ZanthPlay";
  EXPECT_EQ(player.exitCode(), 0) << zthtest::ReadWholeFile(folder.File("stderr.txt"));
}

}  // namespace
