// The decoder shows exactly the pictures the compressor's first pass decided,
// for the classic encoder and for each long option that changes the choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <tuple>

#include "tests/compressor/compressor_fixture.h"
#include "qelutil/graphics/ogfile.h"
#include "tests/support/sound_material.h"
#include "tests/support/temp_dir.h"

namespace zthtest {
namespace {

struct Case {
  const char* name;
  int width, height, frames, kind, paletteShift;
  const char* switches;
  bool ring;
  uint32_t flags;
  bool sound = false;  // a list file adds a tone, coded without loss (/L0)
  const char* hints = nullptr;  // a hint file (deleted by the run: /@*name)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The encoders: the classic one and the long options.
const char* const kModes[] = {"", "--rdo"};

class RoundTrip : public ::testing::TestWithParam<std::tuple<Case, const char*>> {};

TEST_P(RoundTrip, DecoderShowsTheFirstPassPictures) {
  const Case& c = std::get<0>(GetParam());
  const std::string mode = std::get<1>(GetParam());
  TempDir dir;
  const std::string input = dir.File("in.flc"), output = dir.File("out.zth");
  ASSERT_TRUE(WriteMovie(input, MakeMovie(c.width, c.height, c.frames, c.kind, c.paletteShift), c.width, c.height));
  std::vector<uint8_t> pcm;
  std::vector<std::string> inputs{"in.flc"};
  std::string name = input, sound;
  if (c.sound) {
    pcm = zanth::test::ToBytes(zanth::test::MusicLike(11025, 1, c.frames / 10.0));
    const std::vector<uint8_t> wav = zanth::test::WavImage(pcm, 11025, 16, 1);
    std::ofstream(dir.File("tone.wav"), std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
    std::ofstream(dir.File("in.lst")) << "in.flc\ntone.wav\n";
    name = dir.File("in.lst");
    sound = " /L0";
    inputs = {"in.flc", "in.lst", "tone.wav"};
  }
  std::string hints;
  if (c.hints) {
    std::ofstream(dir.File("hints.txt")) << c.hints;
    hints = " \"/@*" + dir.File("hints.txt") + "\"";
  }
  const ZanthCRun run =
      RunZanthC("\"" + name + "\" \"" + output + "\" " + c.switches + sound + hints + " " + mode);
  ExpectRoundTrip(run, output, c.ring);
  uint8_t header[24] = {};
  std::ifstream(output, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
  EXPECT_EQ(header[20] | header[21] << 8 | header[22] << 16 | uint32_t(header[23]) << 24, c.flags)
      << "ring frame and Y mode bits";
  if (c.sound) {
    // The sound comes back as it went in; with a ring frame it loops, so the
    // chunks ahead of the picture go on from its start.
    const std::vector<uint8_t> decoded = DecodeSound(output);
    ASSERT_GE(decoded.size(), pcm.size());
    if (!c.ring) EXPECT_EQ(decoded.size(), pcm.size());
    std::vector<uint8_t> expected(decoded.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = pcm[i % pcm.size()];
    EXPECT_EQ(decoded, expected);
  }
  // Nothing but the inputs and the output is left in the folder.
  inputs.push_back("out.zth");
  std::sort(inputs.begin(), inputs.end());
  EXPECT_EQ(dir.Entries(), inputs);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RoundTrip,
    ::testing::Combine(::testing::Values(Case{"smooth", 64, 48, 6, 0, 0, "", false, 0}, Case{"cartoon", 64, 48, 6, 1, 0, "", false, 0},
                      Case{"odd_size", 37, 23, 5, 0, 0, "", false, 0},
                      Case{"palette_changes", 40, 32, 8, 0, 3, "", false, 0},
                      Case{"tight_rate", 64, 48, 6, 0, 0, "/N2000 /K2000", false, 0},
                      Case{"error_percent", 64, 48, 6, 0, 0, "/N30 /K5", false, 0},
                      Case{"forced_key_frames", 48, 32, 7, 0, 0, "/J2", false, 0},
                      Case{"ring_frame", 48, 32, 5, 0, 2, "/G", true, 1},
                      Case{"interlace", 48, 40, 4, 0, 0, "/Z1", false, 2},
                      Case{"double", 48, 40, 4, 1, 0, "/Z2", false, 4},
                      Case{"frame_percent", 48, 32, 4, 0, 0, "/N-450 /K-500", false, 0},
                      Case{"size_percent", 48, 32, 4, 0, 0, "/N-20 /K-40", false, 0},
                      Case{"sound", 48, 32, 10, 1, 0, "/N20000 /K20000", false, 0, true},
                      Case{"sound_ring", 48, 32, 10, 0, 4, "/G /N-30 /K-60", true, 1, true},
                      Case{"hints", 64, 48, 9, 0, 0, "/N30000 /K30000", false, 0, false,
                           "1 3 8000 0\n4 4 * 1\n6 9 40 0\n"}),
                       ::testing::ValuesIn(kModes)),
    [](const ::testing::TestParamInfo<std::tuple<Case, const char*>>& info) {
      const std::string mode = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) + (mode.empty() ? "" : "_rdo");
    });

const char* const kTrueColourModes[] = {"", "--rdo", "--scene-palettes", "--rdo --scene-palettes",
                                         "--scene-palettes /T2 /Q100 /I20 /D2"};

// True-colour pictures: the reader makes the palettes, the first pass records
// them and the second pass replays them, so both passes see the same frames.
TEST(RoundTripTrueColour, MadePalettesAreReplayedInTheSecondPass) {
  for (const std::string mode : kTrueColourModes) {
  SCOPED_TRACE(mode);
  TempDir dir;
  const int w = 44, h = 28, frames = 5;
  qel::graphics::OGFile* out = qel::graphics::OGFileCreate(nullptr, dir.File("f.png").c_str(), frames, 10, 1, w, h, w * 3, {}, qel::graphics::kOGFileOverwrite, 0);
  ASSERT_NE(out, nullptr);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int f = 0; f < frames; ++f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = static_cast<uint8_t>(x * 5 + f * 20);
        p[1] = static_cast<uint8_t>(y * 9);
        p[2] = static_cast<uint8_t>((x * y + f * 31) & 0xFF);
      }
    ASSERT_TRUE(qel::graphics::OGFilePut(out, rgb.data(), nullptr));
  }
  ASSERT_TRUE(qel::graphics::OGFileClose(out, true));
  const ZanthCRun run = RunZanthC("\"" + dir.File("f.png") + "\" \"" + dir.File("o.zth") + "\" /P2 /G " + mode);
  ExpectRoundTrip(run, dir.File("o.zth"), true);
  for (const std::string& name : dir.Entries())
    EXPECT_TRUE(name == "o.zth" || name == "f.png") << name << " left behind";
  }
}

}  // namespace
}  // namespace zthtest

namespace zthtest {
namespace {

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file does not depend on the number of threads or on the kernels in use.
TEST(SameOutput, AnyThreadCountAndKernel) {
  TempDir dir;
  const std::string input = dir.File("in.flc");
  ASSERT_TRUE(WriteMovie(input, MakeMovie(160, 120, 6, 0, 4), 160, 120));
  struct Variant {
    const char* threads;
    bool scalar;
    const char* name;
  };
  std::vector<std::vector<char>> files;
  for (const Variant& v : {Variant{"1", true, "a.zth"}, Variant{"2", false, "b.zth"}, Variant{"3", true, "c.zth"}}) {
    setenv("ZANTHC_THREADS", v.threads, 1);
    if (v.scalar)
      setenv("ZANTHC_SCALAR", "1", 1);
    else
      unsetenv("ZANTHC_SCALAR");
    const ZanthCRun run = RunZanthC("\"" + input + "\" \"" + dir.File(v.name) + "\" /N150000 /K150000");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    files.push_back(FileBytes(dir.File(v.name)));
  }
  unsetenv("ZANTHC_THREADS");
  unsetenv("ZANTHC_SCALAR");
  EXPECT_EQ(files[0], files[1]);
  EXPECT_EQ(files[0], files[2]);
}

}  // namespace
}  // namespace zthtest

namespace zthtest {
namespace {

// --scene-palettes on true colour: a palette per scene (it changes at the cut
// and nowhere else), and dithering that stays still where the picture does:
// with a square moving in the top-left corner, the pixels below and right of
// it (where the error diffusion of a changed pixel spreads) keep their indices.
TEST(ScenePalettes, NewPaletteAtTheCutAndStillPixelsKeepTheirIndices) {
  TempDir dir;
  const int w = 64, h = 48, frames = 8, cut = 4;
  qel::graphics::OGFile* out = qel::graphics::OGFileCreate(nullptr, dir.File("f.png").c_str(), frames, 10, 1, w, h, w * 3, {}, qel::graphics::kOGFileOverwrite, 0);
  ASSERT_NE(out, nullptr);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int f = 0; f < frames; ++f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        // Smooth gradients (far more colours than entries, so dithering is
        // at work); the second scene has other hues.
        p[0] = static_cast<uint8_t>(f < cut ? x * 4 : 255 - y * 5);
        p[1] = static_cast<uint8_t>(f < cut ? y * 5 : x * 3);
        p[2] = static_cast<uint8_t>(f < cut ? 128 + (x + y) : 60 + x * 2);
        if (x >= 2 + f && x < 8 + f && y >= 2 && y < 8) p[0] = p[1] = p[2] = 250;
      }
    ASSERT_TRUE(qel::graphics::OGFilePut(out, rgb.data(), nullptr));
  }
  ASSERT_TRUE(qel::graphics::OGFileClose(out, true));
  for (const std::string mode : {"--scene-palettes /N0 /K0 /Q64", "--scene-palettes --rdo /N0 /K0 /Q64"}) {
    SCOPED_TRACE(mode);
    const ZanthCRun run = RunZanthC("\"" + dir.File("f.png") + "\" \"" + dir.File("o.zth") + "\" /O " + mode);
    ExpectRoundTrip(run, dir.File("o.zth"), false);
    Decoded d;
    ASSERT_TRUE(DecodeAll(dir.File("o.zth"), d));
    ASSERT_EQ(d.frames.size(), size_t(frames));
    for (int f = 1; f < frames; ++f) {
      const bool same = std::memcmp(d.frames[f].palette, d.frames[f - 1].palette, 768) == 0;
      EXPECT_EQ(same, f != cut) << "frame " << f;
      if (f == cut) continue;
      int moved = 0;
      for (int y = 12; y < h; ++y)
        for (int x = 16; x < w; ++x) moved += d.frames[f].pixels[size_t(y) * w + x] != d.frames[f - 1].pixels[size_t(y) * w + x];
      EXPECT_EQ(moved, 0) << "frame " << f << ": pixels away from the square changed";
    }
    // Dithering is at work: the first scene uses many of its entries.
    std::vector<bool> used(256, false);
    for (uint8_t v : d.frames[0].pixels) used[v] = true;
    EXPECT_GT(std::count(used.begin(), used.end(), true), 32);
  }
}

}  // namespace
}  // namespace zthtest
