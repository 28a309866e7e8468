// The decoder shows exactly the pictures the compressor's first pass decided.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/compressor/compressor_fixture.h"
#include "tests/support/temp_dir.h"

namespace zthtest {
namespace {

uint8_t Expand6(uint8_t c8) {
  const uint8_t c = c8 >> 2;
  return static_cast<uint8_t>(c << 2 | c >> 4);
}

void ExpectRoundTrip(const ZanthCRun& run, const std::string& zth, bool ring) {
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Decoded decoded;
  ASSERT_TRUE(DecodeAll(zth, decoded));
  EXPECT_EQ(decoded.width, uint32_t(run.codedWidth));
  EXPECT_EQ(decoded.height, uint32_t(run.codedHeight));
  ASSERT_EQ(decoded.frames.size(), run.shown.size());
  EXPECT_EQ(decoded.frameCount + (ring ? 1 : 0), run.shown.size());
  for (size_t i = 0; i < run.shown.size(); ++i) {
    ASSERT_EQ(decoded.frames[i].pixels, run.shown[i].pixels) << "frame " << i;
    for (int e = 0; e < 768; ++e)
      ASSERT_EQ(decoded.frames[i].palette[e], Expand6(run.shown[i].palette[e])) << "frame " << i << " entry " << e / 3;
  }
}

struct Case {
  const char* name;
  int width, height, frames, kind, paletteShift;
  const char* switches;
  bool ring;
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
  // Nothing but the input and the output is left in the folder.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.flc", "out.zth"}));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RoundTrip,
    ::testing::Values(Case{"smooth", 64, 48, 6, 0, 0, "", false}, Case{"cartoon", 64, 48, 6, 1, 0, "", false},
                      Case{"odd_size", 37, 23, 5, 0, 0, "", false},
                      Case{"palette_changes", 40, 32, 8, 0, 3, "", false},
                      Case{"tight_rate", 64, 48, 6, 0, 0, "/N2000 /K2000", false},
                      Case{"error_percent", 64, 48, 6, 0, 0, "/N30 /K5", false},
                      Case{"forced_key_frames", 48, 32, 7, 0, 0, "/J2", false},
                      Case{"ring_frame", 48, 32, 5, 0, 2, "/G", true},
                      Case{"interlace", 48, 40, 4, 0, 0, "/Z1", false},
                      Case{"double", 48, 40, 4, 1, 0, "/Z2", false},
                      Case{"frame_percent", 48, 32, 4, 0, 0, "/N-450 /K-500", false},
                      Case{"size_percent", 48, 32, 4, 0, 0, "/N-20 /K-40", false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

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
