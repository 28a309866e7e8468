// Animations on the screen and in bitmaps: the snapshot must show the frame
// zthdump decodes from the same file, at the animation's place.

#include <filesystem>
#include <fstream>

#include "tests/display/display_fixture.h"

namespace {

constexpr uint32_t kTrackPresent = 1u << 30;

constexpr uint32_t kMovieW = 32, kMovieH = 16, kFrames = 4, kSoundBytesPerFrame = 400;

// Frame f: stripes that move with f and a square whose colour changes.
std::vector<uint8_t> MovieImage(uint32_t f) {
  std::vector<uint8_t> px(kMovieW * kMovieH);
  for (uint32_t y = 0; y < kMovieH; ++y)
    for (uint32_t x = 0; x < kMovieW; ++x) px[y * kMovieW + x] = uint8_t(1 + ((x + 2 * f) / 4 + y / 4) % 5);
  for (uint32_t y = 4; y < 12; ++y)
    for (uint32_t x = 8 + 4 * f; x < 16 + 4 * f; ++x) px[y * kMovieW + x] = uint8_t(20 + f);
  return px;
}

std::vector<std::array<uint8_t, 3>> MoviePalette(uint32_t seed) {
  std::vector<std::array<uint8_t, 3>> p(256);
  for (uint32_t i = 0; i < 256; ++i) p[i] = {uint8_t((i * 7 + seed) & 63), uint8_t((i * 13) & 63), uint8_t((i * 3 + seed * 5) & 63)};
  return p;
}

// 4 frames of 50 ms with a palette on frames 0 and 2 and 8-bit mono sound.
std::vector<uint8_t> MovieFile(std::vector<uint8_t>* pcmOut = nullptr) {
  zthtest::Movie m;
  m.width = kMovieW;
  m.height = kMovieH;
  m.frameRate = 50;
  m.palettes.resize(kFrames);
  m.palettes[0] = MoviePalette(1);
  m.palettes[2] = MoviePalette(9);
  m.trackFormat[0] = kTrackPresent | 8000;
  m.sound.resize(kFrames);
  std::vector<uint8_t> pcm;
  for (uint32_t f = 0; f < kFrames; ++f) {
    m.images.push_back(MovieImage(f));
    std::vector<uint8_t> chunk(kSoundBytesPerFrame);
    for (uint32_t i = 0; i < chunk.size(); ++i) chunk[i] = uint8_t(64 + (i * (f + 3)) % 60);  // never 0x80, the silence
    pcm.insert(pcm.end(), chunk.begin(), chunk.end());
    m.sound[f][0] = chunk;
  }
  if (pcmOut) *pcmOut = pcm;
  return zthtest::EncodeMovie(m);
}

class Animations : public DisplayScript {
 protected:
  void SetUp() override {
    DisplayScript::SetUp();
    const std::vector<uint8_t> bytes = MovieFile(&pcm_);
    WriteFile("movie.zth", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(RunZthdump(folder_ + "/movie.zth", folder_ + "/dump"), 0);
    for (uint32_t f = 0; f < kFrames; ++f) {
      char name[64];
      std::snprintf(name, sizeof name, "/dump/frame_%05u.png", f);
      ASSERT_TRUE(zthtest::ReadPalettePng(folder_ + name, frames_[f])) << name;
    }
  }

  // The snapshot shows frame f at (x, y) and colour `outside` elsewhere.
  void ExpectFrameAt(const zthtest::PaletteImage& shot, uint32_t f, uint32_t x0, uint32_t y0, Rgb outside) {
    for (uint32_t y = 0; y < shot.height; ++y)
      for (uint32_t x = 0; x < shot.width; ++x) {
        const bool inside = x >= x0 && y >= y0 && x < x0 + kMovieW && y < y0 + kMovieH;
        const Rgb want = inside ? frames_[f].Colour(x - x0, y - y0) : outside;
        ASSERT_EQ(shot.Colour(x, y), want) << "frame " << f << " at " << x << "," << y;
      }
  }

  std::vector<uint8_t> pcm_;
  zthtest::PaletteImage frames_[kFrames];
};

TEST_F(Animations, AdvanceShowsFramesWhereToScreenPutsThem) {
  const auto shot = RunForSnapshot(
      "SCREENGRAPHICS R 64 32\n"
      "ANIMATIONOPEN A 0 'movie'\n"  // the extension is added
      "ANIMATIONTOSCREEN A 10 8\n"   // x rounded down to 8
      "ANIMATIONADVANCE A\n"
      "ANIMATIONADVANCE A\n"
      "ANIMATIONFRAMES N A\n"
      "ANIMATIONWIDTH W A\n"
      "ANIMATIONHEIGHT H A\n");
  EXPECT_EQ(Var("A"), "3000");
  EXPECT_EQ(Var("N"), "4");
  EXPECT_EQ(Var("W"), "32");
  EXPECT_EQ(Var("H"), "16");
  ExpectFrameAt(shot, 1, 8, 8, frames_[1].palette[0]);
}

TEST_F(Animations, GotoSeeksAndTheLastFrameIsShownOnceBeforeFrameZero) {
  ExpectFrameAt(RunForSnapshot("SCREENGRAPHICS R 32 16\n"
                               "ANIMATIONOPEN A 0 'movie.zth'\n"
                               "ANIMATIONTOSCREEN A 0 0\n"
                               "ANIMATIONGOTO A 3\n"
                               "ANIMATIONADVANCE A\n"),
                2, 0, 0, {});
  ExpectFrameAt(RunForSnapshot("SCREENGRAPHICS R 32 16\n"
                               "ANIMATIONOPEN A 0 'movie.zth'\n"
                               "ANIMATIONTOSCREEN A 0 0\n"
                               "ANIMATIONGOTO A 4\n"
                               "ANIMATIONADVANCE A\n"
                               "ANIMATIONADVANCE A\n"),
                0, 0, 0, {});
  ExpectFrameAt(RunForSnapshot("SCREENGRAPHICS R 32 16\n"
                               "ANIMATIONOPEN A 0 'movie.zth'\n"
                               "ANIMATIONTOSCREEN A -1 -1\n"
                               "ANIMATIONGOTO A 2\n"
                               "ANIMATIONADVANCE A\n"
                               "ANIMATIONBACKTOSTART A\n"
                               "ANIMATIONADVANCE A\n"
                               "ANIMATIONCLOSE A\n"),
                0, 0, 0, {});
}

TEST_F(Animations, PlayShowsEveryFrameWithItsSound) {
  setenv("ZANTH_AUDIO_CAPTURE", (folder_ + "/sound.wav").c_str(), 1);
  const auto shot = RunForSnapshot(
      "SCREENGRAPHICS R 48 24\n"
      "ANIMATIONPLAY R -1 -1 1 0 'movie'\n"
      "ANIMATIONPLAY Z 0 0 0 0 'missing'\n"   // passes 0: nothing played, success
      "ANIMATIONPLAY M 0 0 1 0 'missing'\n");
  EXPECT_EQ(Var("R"), "1");
  EXPECT_EQ(Var("Z"), "1");
  EXPECT_EQ(Var("M"), "0");
  ExpectFrameAt(shot, 3, 8, 4, frames_[3].palette[0]);
  // What the sound device was given is the decoded track, from its start.
  const std::string wav = ReadFile(folder_ + "/sound.wav");
  const std::string dumped = ReadFile(folder_ + "/dump/track_0.wav");
  ASSERT_GT(wav.size(), 44u);
  ASSERT_GT(dumped.size(), 44u);
  const std::string played = wav.substr(44), decoded = dumped.substr(44);
  EXPECT_TRUE(decoded == std::string(pcm_.begin(), pcm_.end()));
  // The device plays silence while it waits for sound (at the start, or
  // when the machine is slow); besides that it plays the track in order.
  std::string sound;
  for (char c : played)
    if (c != '\x80') sound += c;
  const size_t common = std::min(sound.size(), decoded.size());
  // The play ends once the last frame is shown, which cuts that frame's sound.
  EXPECT_GE(common, (kFrames - 2) * kSoundBytesPerFrame);
  EXPECT_TRUE(sound.compare(0, common, decoded, 0, common) == 0) << "played " << sound.size() << " bytes";
}

TEST_F(Animations, SingleStepWaitsForKeysAndEscapeEnds) {
  // The close box queues a key that steps like any other; Escape ends.
  Events("0 close\n0 key a\n0 key Escape\n");
  const auto shot = RunForSnapshot(
      "SCREENGRAPHICS R 32 16\n"
      "ANIMATIONPLAY R 0 0 1 128 'movie'\n");
  EXPECT_EQ(Var("R"), "1");
  ExpectFrameAt(shot, 2, 0, 0, {});
}

TEST_F(Animations, FramesIntoBitmapsCarryTheirPalettes) {
  const auto shot = RunForSnapshot(
      "SCREENGRAPHICS R 32 16\n"
      "ANIMATIONLOADTOBITMAP 'movie' B0 B1 B2 B3 B4\n"  // five frames of four: wraps to frame 0
      "BITMAPSETPALETTE B4\n"
      "BITMAPTOSCREEN B4 0 0\n"
      "BITMAPGETPALETTEVALUE P1 B1 0\n"
      "BITMAPGETPALETTEVALUE P2 B2 0\n"
      "ANIMATIONLOADTOBITMAP 'missing' X Y\n");
  EXPECT_EQ(Var("X"), "0");
  EXPECT_EQ(Var("Y"), "0");
  EXPECT_EQ(Var("B0"), "9001");  // 9000 is the decode bitmap, which the last variable gets
  EXPECT_EQ(Var("B4"), "9000");
  EXPECT_EQ(Var("P1"), "0");     // frame 1 brought no palette
  EXPECT_NE(Var("P2"), "0");
  ExpectFrameAt(shot, 0, 0, 0, {});
}

TEST_F(Animations, AnimationToBitmapThenToScreen) {
  const auto shot = RunForSnapshot(
      "SCREENGRAPHICS R 32 16\n"
      "BITMAPALLOC B 32 16\n"
      "ANIMATIONOPEN A 0 'movie'\n"
      "ANIMATIONTOBITMAP A B\n"
      "ANIMATIONADVANCE A\n"
      "BITMAPSETPALETTE B\n"
      "BITMAPTOSCREEN B 0 0\n"
      "BITMAPFREE B\n"
      "ANIMATIONADVANCE A\n");  // its bitmap is gone: nothing is drawn anywhere
  ExpectFrameAt(shot, 0, 0, 0, {});
}

TEST_F(Animations, SaveAndRestoreGiveBackScreenAndPalette) {
  const auto shot = RunForSnapshot(
      "SCREENFADESPEED 0\n"
      "SCREENGRAPHICS R 48 24\n"
      "BITMAPALLOC B 48 24\n"
      "BITMAPCLEAR B 40\n"
      "BITMAPTOSCREEN B 0 0\n"
      "ANIMATIONPLAY R 4 4 1 116 'movie'\n");  // save + fade in + fade out + no timing
  for (uint32_t y = 0; y < 24; ++y)
    for (uint32_t x = 0; x < 48; ++x) ASSERT_EQ(shot.indices[y * 48 + x], 40);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(shot.palette[size_t(i)], DefaultColour(i)) << i;
}

}  // namespace
