// Exact seeking against in-order decoding: every frame of small films in
// random orders (palette changes, Y modes, ring frames, restart points, a
// checkpoint budget that forces thinning), the second lap of a lossy ring
// frame, stepping on from a seek, and the sound queued after a seek.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "decoder/zanth_seek.h"
#include "tests/decoder/test_files.h"
#include "tests/support/fake_backend.h"

using namespace zthtest;

namespace {

constexpr uint32_t kW = 32, kH = 24;

// Frame f of a film whose pictures drift: a moving band over a pattern, so
// that most frames change only some blocks; the last band of blocks stays.
std::vector<uint8_t> DriftImage(uint32_t f, uint32_t seed) {
  std::vector<uint8_t> image = PatternImage(kW, kH, seed, 6);
  for (uint32_t y = 0; y < kH - 4; ++y)
    for (uint32_t x = 0; x < kW; ++x)
      if ((x + f * 4) % kW < 8 && (y / 4 + f) % 3 != 0) image[y * kW + x] = static_cast<uint8_t>(8 + (f + y / 4) % 5);
  return image;
}

struct FilmCase {
  std::string name;
  uint32_t frames = 24;
  bool paletteChanges = false;
  bool ring = false;
  bool lossyRing = false;
  uint32_t restartEvery = 0;
  uint32_t yFlags = 0;         // forced Y mode (open flags)
  size_t budget = kZanthDefaultCheckpointBudget;
};

std::vector<uint8_t> MakeFilm(const FilmCase& c) {
  Movie m;
  m.width = kW;
  m.height = kH;
  m.ringFrame = c.ring;
  for (uint32_t f = 0; f < c.frames; ++f) {
    m.images.push_back(DriftImage(f, 3));
    if (f == 0 || (c.paletteChanges && f % 5 == 0)) m.palettes.push_back(TestPalette(f / 5 + 1));
    else m.palettes.emplace_back();
    m.restartPoints.push_back(c.restartEvery && f % c.restartEvery == 0 && f > 0);
  }
  // A ring frame that does not quite give back the first image: every lap
  // after the first differs from it in a block that no later frame draws.
  if (c.lossyRing) {
    m.ringImage = m.images[0];
    for (uint32_t y = kH - 4; y < kH; ++y) std::fill_n(m.ringImage.begin() + y * kW, 4, uint8_t{13});
  }
  return EncodeMovie(m);
}

// Picture and palette after each frame of laps one and two, decoded in order.
struct Reference {
  std::vector<std::vector<uint8_t>> pictures[2];
  std::vector<std::vector<uint8_t>> palettes[2];
};

std::vector<uint8_t> PaletteOf(const Zanth* z) {
  return std::vector<uint8_t>(&z->palette[0][0], &z->palette[0][0] + 768);
}

Reference DecodeInOrder(const std::vector<uint8_t>& file, uint32_t flags) {
  Reference ref;
  auto z = OpenImage(file, flags | kZanthOpenNeverSkip);
  std::vector<uint8_t> buffer(size_t{z->header.width} * z->header.height, 0xEE);
  const uint32_t n = z->header.frameCount;
  for (int lap = 0; lap < 2; ++lap) {
    for (uint32_t f = 0; f < n; ++f) {
      if (lap == 0 || f > 0 || !(z->header.headerFlags & 1)) {
        ref.pictures[lap].push_back(DecodeTo8Bit(z.get(), buffer));
        ref.palettes[lap].push_back(PaletteOf(z.get()));
      } else {
        // A ring frame stands in for frame 0 of the later laps.
        DecodeTo8Bit(z.get(), buffer);
        ref.pictures[lap].push_back({});
        ref.palettes[lap].push_back({});
      }
      ZanthAdvance(z.get());
    }
  }
  return ref;
}

// A handle with a persistent 8-bit output of the displayed size, preset to a
// colour the films never use, so that anything not drawn shows.
struct Viewer {
  OpenedImage z;
  std::vector<uint8_t> buffer;
  Viewer(const std::vector<uint8_t>& file, uint32_t flags) : z(OpenImage(file, flags | kZanthOpenNeverSkip)) {
    buffer.assign(size_t{z->header.width} * z->header.height, 0xEE);
    ZanthSetOutput(z.get(), 0, 0, z->header.width, z->header.height, buffer.data(), 0);
  }
  void Decode() { ZanthDecodeFrame(z.get()); }
};

class ExactSeek : public ::testing::TestWithParam<FilmCase> {};
class ExactSeekLaps : public ExactSeek {};

}  // namespace

TEST_P(ExactSeek, EveryFrameInRandomOrderMatchesInOrderDecoding) {
  const FilmCase& c = GetParam();
  const std::vector<uint8_t> file = MakeFilm(c);
  const Reference ref = DecodeInOrder(file, c.yFlags);
  const uint32_t n = c.frames;
  for (const bool indexFirst : {false, true}) {
    Viewer v(file, c.yFlags);
    ASSERT_TRUE(v.z);
    ZanthSetCheckpointBudget(v.z.get(), c.budget);
    if (indexFirst) ZanthVerify(v.z.get());
    std::vector<uint32_t> order(n);
    for (uint32_t f = 0; f < n; ++f) order[f] = f;
    std::shuffle(order.begin(), order.end(), std::mt19937(n + (indexFirst ? 1 : 0)));
    for (uint32_t f : order) {
      ASSERT_TRUE(ZanthSeekExact(v.z.get(), f));
      EXPECT_EQ(v.z->paletteChanged, 1u);
      v.Decode();
      ASSERT_EQ(v.buffer, ref.pictures[0][f]) << c.name << ": frame " << f << (indexFirst ? " after the pass" : "");
      ASSERT_EQ(PaletteOf(v.z.get()), ref.palettes[0][f]) << c.name << ": palette of frame " << f;
      // Play goes on from the sought frame as from in-order decoding.
      if (f + 1 < n) {
        ZanthAdvance(v.z.get());
        v.Decode();
        ASSERT_EQ(v.buffer, ref.pictures[0][f + 1]) << c.name << ": frame " << f + 1 << " after a seek to " << f;
      }
    }
    EXPECT_LE(ZanthCheckpointBytes(v.z.get()), std::max<size_t>(c.budget, 8 * size_t{kW} * kH * 2));
  }
}

TEST_P(ExactSeekLaps, SeeksDuringTheSecondLapShowTheSecondLap) {
  const FilmCase& c = GetParam();
  const std::vector<uint8_t> file = MakeFilm(c);
  const Reference ref = DecodeInOrder(file, c.yFlags);
  Viewer v(file, c.yFlags);
  for (uint32_t f = 0; f <= c.frames; ++f) ZanthAdvance(v.z.get());  // into the second lap
  ASSERT_EQ(ZanthLap(v.z.get()), 2u);
  std::vector<uint32_t> order;
  for (uint32_t f = c.frames; f-- > 1;) order.push_back(f);
  for (uint32_t f : order) {
    ASSERT_TRUE(ZanthSeekExact(v.z.get(), f));
    v.Decode();
    ASSERT_EQ(v.buffer, ref.pictures[1][f]) << c.name << ": second lap, frame " << f;
  }
  if (c.lossyRing) {
    EXPECT_NE(ref.pictures[0][1], ref.pictures[1][1]);
  }
  ZanthVerify(v.z.get());
  EXPECT_EQ(ZanthLapsAgree(v.z.get()), 1u);
  // Frame 0 is the start of the film: the first lap again.
  ASSERT_TRUE(ZanthSeekExact(v.z.get(), 0));
  v.Decode();
  EXPECT_EQ(v.buffer, ref.pictures[0][0]);
  EXPECT_EQ(ZanthLap(v.z.get()), 1u);
}

const FilmCase kRingFilms[] = {FilmCase{"ring", 20, true, true}, FilmCase{"lossy_ring", 20, false, true, true},
                               FilmCase{"restart_points_ring", 30, true, true, true, 9}};

static std::string CaseName(const ::testing::TestParamInfo<FilmCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Films, ExactSeek,
    ::testing::Values(FilmCase{"plain"}, FilmCase{"palettes", 30, true}, kRingFilms[0], kRingFilms[1], kRingFilms[2],
                      FilmCase{"restart_points", 40, true, false, false, 7},
                      FilmCase{"y_double", 16, true, false, false, 0, kZanthForceDouble},
                      FilmCase{"y_interlace", 16, false, false, false, 5, kZanthForceInterlace},
                      FilmCase{"thinned", 64, true, false, false, 0, 0, 6 * size_t{kW} * kH}),
    CaseName);
INSTANTIATE_TEST_SUITE_P(RingFilms, ExactSeekLaps, ::testing::ValuesIn(kRingFilms), CaseName);

TEST(ExactSeekCost, RestartPointsAndThePassBoundTheWork) {
  FilmCase c;
  c.frames = 60;
  c.restartEvery = 10;
  Viewer v(MakeFilm(c), 0);
  EXPECT_EQ(ZanthRestartPointCount(v.z.get()), 5u);
  EXPECT_TRUE(ZanthIsRestartPoint(v.z.get(), 20));
  EXPECT_FALSE(ZanthIsRestartPoint(v.z.get(), 21));
  // Before the pass, a seek decodes from the restart point before it.
  EXPECT_EQ(ZanthSeekCost(v.z.get(), 57), 7u);
  EXPECT_EQ(ZanthIndexedFrames(v.z.get()), 0u);
  EXPECT_TRUE(ZanthIndexStep(v.z.get(), 0));
  EXPECT_EQ(ZanthIndexedFrames(v.z.get()), 60u);
  EXPECT_LT(ZanthSeekCost(v.z.get(), 57), kZanthMinCheckpointSpacing);
}

// Sound: frame 0 carries a second of sound ahead of the picture, as ZanthC
// writes it; every later frame carries one frame's worth.
namespace {

constexpr uint32_t kRate = 8000;            // 8-bit mono raw: 800 bytes a 100-ms frame
constexpr uint32_t kPerFrame = 800;

struct SoundFilm {
  std::vector<uint8_t> file;
  std::vector<uint8_t> pcm;  // the whole track
};

SoundFilm MakeSoundFilm(uint32_t frames) {
  SoundFilm s;
  Movie m;
  m.width = m.height = 8;
  m.frameRate = 100;
  m.trackFormat[0] = (1u << 30) | kRate;
  m.sound.resize(frames);
  for (uint32_t f = 0; f < frames; ++f) {
    m.images.push_back(PatternImage(8, 8, f));
    const uint32_t bytes = f == 0 ? kRate + kPerFrame : kPerFrame;
    std::vector<uint8_t> chunk(bytes);
    for (auto& b : chunk) {
      b = static_cast<uint8_t>((s.pcm.size() * 131) >> 4);
      s.pcm.push_back(b);
    }
    m.sound[f][0] = chunk;
  }
  s.file = EncodeMovie(m);
  return s;
}

class SeekSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fakesound::Install());
    fakesound::Clear();
  }
};

}  // namespace

TEST_F(SeekSound, TheQueuedSoundStartsAtTheSoughtFrame) {
  const SoundFilm s = MakeSoundFilm(40);
  for (const bool paused : {false, true}) {
    auto z = OpenImage(s.file, kZanthOpenTrack0 | kZanthOpenNeverSkip);
    ASSERT_TRUE(z);
    std::vector<uint8_t> buffer;
    DecodeTo8Bit(z.get(), buffer);
    for (uint32_t f : {25u, 3u, 0u, 39u, 12u}) {
      if (paused) {
        ASSERT_EQ(ZanthSoundEnable(z.get(), 0), 1u);
      }
      fakesound::Drop(0);
      fakesound::Clear();
      ASSERT_TRUE(ZanthSeekExact(z.get(), f));
      DecodeTo8Bit(z.get(), buffer);
      if (paused) {
        ASSERT_EQ(ZanthSoundEnable(z.get(), 1), 1u);
      }
      fakesound::Take(0);
      // While frame f shows, the sound from f's start to the end of f's own
      // chunk is queued, as in play.
      const size_t from = size_t{f} * kPerFrame;
      const size_t to = std::min(s.pcm.size(), size_t{kRate} + (size_t{f} + 1) * kPerFrame);
      const std::vector<uint8_t> want(s.pcm.begin() + from, s.pcm.begin() + to);
      ASSERT_EQ(fakesound::Taken(0), want) << "frame " << f << (paused ? " (paused)" : "");
      // The frame waits for its share of that sound.
      fakesound::SetPlayed(0, kPerFrame / 2);
      EXPECT_EQ(ZanthNotYetDue(z.get()), 1u) << "frame " << f;
      fakesound::SetPlayed(0, kPerFrame);
      EXPECT_EQ(ZanthNotYetDue(z.get()), 0u) << "frame " << f;
    }
  }
}
