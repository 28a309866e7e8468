// The decoder shows exactly the pictures the compressor's first pass decided.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/compressor/compressor_fixture.h"
#include "qelutil/graphics/ogfile.h"
#include "tests/support/temp_dir.h"

namespace zthtest {
namespace {

struct Case {
  const char* name;
  int width, height, frames, kind, paletteShift;
  const char* switches;
  bool ring;
  uint32_t flags;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, DecoderShowsTheFirstPassPictures) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string input = dir.File("in.flc"), output = dir.File("out.zth");
  ASSERT_TRUE(WriteMovie(input, MakeMovie(c.width, c.height, c.frames, c.kind, c.paletteShift), c.width, c.height));
  const ZanthCRun run = RunZanthC("\"" + input + "\" \"" + output + "\" " + c.switches);
  ExpectRoundTrip(run, output, c.ring);
  uint8_t header[24] = {};
  std::ifstream(output, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
  EXPECT_EQ(header[20] | header[21] << 8 | header[22] << 16 | uint32_t(header[23]) << 24, c.flags)
      << "ring frame and Y mode bits";
  // Nothing but the input and the output is left in the folder.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.flc", "out.zth"}));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RoundTrip,
    ::testing::Values(Case{"smooth", 64, 48, 6, 0, 0, "", false, 0}, Case{"cartoon", 64, 48, 6, 1, 0, "", false, 0},
                      Case{"odd_size", 37, 23, 5, 0, 0, "", false, 0},
                      Case{"palette_changes", 40, 32, 8, 0, 3, "", false, 0},
                      Case{"tight_rate", 64, 48, 6, 0, 0, "/N2000 /K2000", false, 0},
                      Case{"error_percent", 64, 48, 6, 0, 0, "/N30 /K5", false, 0},
                      Case{"forced_key_frames", 48, 32, 7, 0, 0, "/J2", false, 0},
                      Case{"ring_frame", 48, 32, 5, 0, 2, "/G", true, 1},
                      Case{"interlace", 48, 40, 4, 0, 0, "/Z1", false, 2},
                      Case{"double", 48, 40, 4, 1, 0, "/Z2", false, 4},
                      Case{"frame_percent", 48, 32, 4, 0, 0, "/N-450 /K-500", false, 0},
                      Case{"size_percent", 48, 32, 4, 0, 0, "/N-20 /K-40", false, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// True-colour pictures: the reader makes the palettes, the first pass records
// them and the second pass replays them, so both passes see the same frames.
TEST(RoundTripTrueColour, MadePalettesAreReplayedInTheSecondPass) {
  TempDir dir;
  const int w = 44, h = 28, frames = 5;
  OGFile* out = OGFileCreate(nullptr, dir.File("f.png").c_str(), frames, 10, 1, w, h, w * 3, {}, kOGFileOverwrite, 0);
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
    ASSERT_TRUE(OGFilePut(out, rgb.data(), nullptr));
  }
  ASSERT_TRUE(OGFileClose(out, true));
  const ZanthCRun run = RunZanthC("\"" + dir.File("f.png") + "\" \"" + dir.File("o.zth") + "\" /P2 /G");
  ExpectRoundTrip(run, dir.File("o.zth"), true);
  for (const std::string& name : dir.Entries())
    EXPECT_TRUE(name == "o.zth" || name == "f.png") << name << " left behind";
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
