// ZanthC --seekable: key frames that a player can restart at. Each one is
// marked in the size table, carries all 256 colours and codes every block, so
// it decodes the same over any earlier picture and palette; without /J one
// comes at least every 2 seconds.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "decoder/palette_chunk.h"
#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "decoder/zanth_seek.h"
#include "qelutil/graphics/ogfile.h"
#include "tests/compressor/compressor_fixture.h"
#include "tests/support/temp_dir.h"

namespace zthtest {
namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// The restart-point flag of every frame record, from the size table.
std::vector<bool> RestartFlags(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t header[104] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  uint32_t frames = 0, flags = 0;
  std::memcpy(&frames, header + 12, 4);
  std::memcpy(&flags, header + 20, 4);
  std::vector<bool> restart;
  for (uint32_t i = 0; i < frames + (flags & 1); ++i) {
    uint32_t size = 0;
    in.read(reinterpret_cast<char*>(&size), 4);
    restart.push_back((size & kZanthRestartPointFlag) != 0);
  }
  return restart;
}

// An animated true-colour PNG, for --scene-palettes; the picture changes at once half-way.
bool WriteTrueColourFilm(const std::string& path, int w, int h, int frames) {
  qel::graphics::OGFile* out = qel::graphics::OGFileCreate(nullptr, path.c_str(), frames, 10, 1, w, h, w * 3, {}, qel::graphics::kOGFileOverwrite, 0);
  if (!out) return false;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int f = 0; f < frames; ++f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = static_cast<uint8_t>(f < frames / 2 ? x * 5 + f * 9 : 255 - y * 4);
        p[1] = static_cast<uint8_t>(f < frames / 2 ? y * 7 : x * 3 + f * 5);
        p[2] = static_cast<uint8_t>((x * y + f * 31) & 0xFF);
      }
    if (!qel::graphics::OGFilePut(out, rgb.data(), nullptr)) return false;
  }
  return qel::graphics::OGFileClose(out, true);
}

// Decodes frame `k` as a player restarting there would: over a picture and a
// palette of noise, after another frame was prepared. Lines as stored.
void DecodeFromNoise(const std::string& path, uint32_t k, std::mt19937& rng, std::vector<uint8_t>& picture,
                     uint8_t palette[768]) {
  const ZanthHandle opened(ZanthOpen(path.c_str(), kZanthForceNoYMode));
  Zanth* z = opened.get();
  ASSERT_NE(z, nullptr);
  const uint32_t n = z->header.frameCount;
  picture.assign(size_t{z->header.width} * z->header.height, 0);
  for (auto& p : picture) p = static_cast<uint8_t>(rng());
  ZanthSetOutput(z, 0, 0, z->header.width, z->header.height, picture.data(), 0);
  ZanthSeek(z, (k + 1) % n + 1);
  ZanthDecodeFrame(z);
  for (auto& p : picture) p = static_cast<uint8_t>(rng());
  // The palette the next chunk builds on (a seek to frame 0 clears it first;
  // that chunk is checked against noise apart).
  for (auto& entry : z->palette)
    for (auto& c : entry) c = static_cast<uint8_t>(rng());
  ZanthSeek(z, k + 1);
  ZanthDecodeFrame(z);
  std::memcpy(palette, &z->palette[0][0], 768);
  EXPECT_EQ(z->readError, 0u);
}

// The palette chunk of record `k` rebuilds `expected` from noise.
void ExpectChunkGivesPaletteFromNoise(const Record& record, const uint8_t* expected, std::mt19937& rng) {
  ASSERT_TRUE(record.type & 1) << "a restart point without a palette chunk";
  const size_t length = size_t{record.bytes.at(0)} * 4;
  ASSERT_LE(length, record.bytes.size());
  for (int trial = 0; trial < 3; ++trial) {
    uint8_t palette[256][3];
    for (auto& entry : palette)
      for (auto& c : entry) c = static_cast<uint8_t>(rng());
    ASSERT_EQ(zanth::ApplyPaletteChunk(record.bytes.data() + 1, length - 1, palette), zanth::PaletteStatus::kOk);
    ASSERT_EQ(std::memcmp(palette, expected, 768), 0);
  }
}

struct Case {
  const char* name;
  int kind, paletteShift;  // MakeMovie's; kind -1: a true-colour PNG series
  const char* switches;
  const char* hints = nullptr;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Seekable : public ::testing::TestWithParam<Case> {};

// Every path of the encoder: forced, hinted and automatic key frames,
// palettes that change, the rate-distortion choice, palettes per scene,
// both Y modes and the ring frame.
TEST_P(Seekable, RestartPointsDecodeTheSameFromAnyState) {
  const Case& c = GetParam();
  TempDir dir;
  const int w = 48, h = 32, frames = 14;
  std::string input = dir.File("in.flc");
  if (c.kind < 0) {
    input = dir.File("f.png");
    ASSERT_TRUE(WriteTrueColourFilm(input, w, h, frames));
  } else {
    ASSERT_TRUE(WriteMovie(input, MakeMovie(w, h, frames, c.kind, c.paletteShift), w, h));
  }
  std::string line = Quote(input) + " " + Quote(dir.File("o.zth")) + " --seekable " + c.switches;
  if (c.hints) {
    std::ofstream(dir.File("h.txt")) << c.hints;
    line += " /@" + dir.File("h.txt");
  }
  const ZanthCRun run = RunZanthC(line);
  const bool ring = std::string(c.switches).find("/G") != std::string::npos;
  // An ordinary file: the decoder shows the first pass's pictures in order.
  ExpectRoundTrip(run, dir.File("o.zth"), ring);
  if (HasFatalFailure()) return;

  const std::vector<bool> restart = RestartFlags(dir.File("o.zth"));
  ASSERT_EQ(restart.size(), run.reports.size());
  ASSERT_TRUE(restart[0]);
  int restarts = 0;
  for (size_t k = 0; k < restart.size(); ++k) {
    const bool ringFrame = ring && k + 1 == restart.size();
    EXPECT_EQ(restart[k], run.reports[k].keyFrame && !ringFrame) << "frame " << k;
    restarts += restart[k];
  }
  EXPECT_GE(restarts, 2) << "the case should have key frames after frame 0";

  Decoded inOrder;
  ASSERT_TRUE(DecodeAll(dir.File("o.zth"), inOrder));
  const std::vector<Record> records = ReadRecords(dir.File("o.zth"));
  std::mt19937 rng(30);
  for (uint32_t k = 0; k < inOrder.frameCount; ++k) {
    if (!restart[k]) continue;
    SCOPED_TRACE("restart point " + std::to_string(k));
    ExpectChunkGivesPaletteFromNoise(records[k], inOrder.frames[k].palette, rng);
    std::vector<uint8_t> picture;
    uint8_t palette[768];
    DecodeFromNoise(dir.File("o.zth"), k, rng, picture, palette);
    ASSERT_EQ(picture, inOrder.frames[k].pixels);
    ASSERT_EQ(std::memcmp(palette, inOrder.frames[k].palette, 768), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Seekable,
    ::testing::Values(Case{"ForcedKeyFramesAndPaletteChanges", 0, 3, "/N20000 /K20000 /J4"},
                      Case{"AutomaticKeyFrames", 1, 5, "/N30 /K5 /V10 /J9"},
                      Case{"HintedKeyFramesAndFrameZeroCleared", 0, 2, "/N20000 /K20000", "1 1 * 0\n5 6 * 1\n11 11 * 1\n"},
                      Case{"RateDistortion", 0, 3, "/N15000 /K15000 /J5 --rdo"},
                      Case{"ScenePalettes", -1, 0, "/N20000 /K20000 /J5 --scene-palettes --rdo"},
                      Case{"YDoubled", 1, 4, "/Z2 /J5 /N30 /K10"}, Case{"YInterlaced", 0, 0, "/Z1 /J5 /N30 /K10"},
                      Case{"RingFrame", 0, 3, "/G /J4 /N20000 /K20000"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Without /J a key frame comes at least every 2 seconds: as many frames as
// fit in 2 seconds, counted from the last key frame of any kind.
TEST(SeekableSpacing, KeyFrameAtLeastEveryTwoSeconds) {
  struct Spacing {
    const char* switches;
    int framesPerTwoSeconds;
  };
  TempDir dir;
  const int frames = 45;
  ASSERT_TRUE(WriteMovie(dir.File("in.flc"), MakeMovie(32, 16, frames, 1), 32, 16, 10));
  for (const Spacing& s : {Spacing{"", 20}, Spacing{"/F7.5", 15}, Spacing{"/F0.4", 1}, Spacing{"/J7", 7}}) {
    SCOPED_TRACE(s.switches);
    const ZanthCRun run =
        RunZanthC(Quote(dir.File("in.flc")) + " " + Quote(dir.File("o.zth")) + " /O /V100 --seekable " + s.switches);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<bool> restart = RestartFlags(dir.File("o.zth"));
    ASSERT_EQ(restart.size(), size_t{frames});
    for (int k = 0; k < frames; ++k) EXPECT_EQ(restart[size_t(k)], k % s.framesPerTwoSeconds == 0) << "frame " << k;
  }
  // The same film without the option has frame 0 as its only key frame and no marks.
  const ZanthCRun classic = RunZanthC(Quote(dir.File("in.flc")) + " " + Quote(dir.File("o.zth")) + " /O /V100");
  ASSERT_EQ(classic.exitCode, 0) << classic.err;
  for (bool r : RestartFlags(dir.File("o.zth"))) EXPECT_FALSE(r);
  for (size_t k = 1; k < classic.reports.size(); ++k) EXPECT_FALSE(classic.reports[k].keyFrame) << k;
}

}  // namespace
}  // namespace zthtest
