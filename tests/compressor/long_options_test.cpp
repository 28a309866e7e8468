// The long options of ZanthC, and the classic encoder's files staying what
// they were before the options came.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/compressor/compressor_fixture.h"
#include "tests/support/temp_dir.h"

namespace zthtest {
namespace {

using zanthc::ParseCommandLine;
using zanthc::ParseResult;
using zanthc::Settings;

TEST(LongOptions, TakenAnywhereButNotInsideQuotes) {
  struct Case {
    const char* line;
    bool rdo, scene;
    const char* input;
    const char* output;
  };
  for (const Case& c : {Case{"in.flc out.zth --rdo", true, false, "in.flc", "out.zth"},
                        Case{"--rdo in.flc /N30 out.zth --scene-palettes", true, true, "in.flc", "out.zth"},
                        Case{"in.flc --scene-palettes out.zth --rdo --rdo", true, true, "in.flc", "out.zth"},
                        Case{"\"my --rdo in.flc\" out.zth", false, false, "my --rdo in.flc", "out.zth"},
                        Case{"in.flc out.zth", false, false, "in.flc", "out.zth"}}) {
    Settings s;
    ASSERT_EQ(ParseCommandLine(c.line, s), ParseResult::kOk) << c.line;
    EXPECT_EQ(s.rateDistortion, c.rdo) << c.line;
    EXPECT_EQ(s.scenePalettes, c.scene) << c.line;
    EXPECT_EQ(s.input, c.input) << c.line;
    EXPECT_EQ(s.output, c.output) << c.line;
  }
  // A long option of another name, or a longer word, stays an unknown switch.
  for (const char* line : {"in.flc out.zth --rdox", "in.flc out.zth --json"}) {
    Settings s;
    EXPECT_EQ(ParseCommandLine(line, s), ParseResult::kUsage) << line;
  }
}

uint64_t Fnv1a(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint64_t h = 0xcbf29ce484222325ull;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) h = (h ^ static_cast<uint8_t>(*it)) * 0x100000001b3ull;
  return h;
}

// The classic encoder's files, byte for byte, as the encoder wrote them
// before the rate-distortion mode existed (checksums of those files). A
// change here changes every classic file: only on purpose.
TEST(ClassicFiles, UnchangedByteForByte) {
  struct Case {
    int kind, paletteShift;
    const char* switches;
    uint64_t checksum;
  };
  for (const Case& c : {Case{0, 0, "/N20000 /K20000", 0x160b58af0fa44dbeull}, Case{1, 0, "/N30 /K5", 0xe93c7b8e57ab5fcbull},
                        Case{0, 3, "/G /N-450 /K-500 /V60", 0x9b18e5f1b6345d3cull},
                        Case{0, 0, "/Z1 /J3 /N80000 /K80000", 0x23ad02edc5bf8348ull}}) {
    TempDir dir;
    ASSERT_TRUE(WriteMovie(dir.File("in.flc"), MakeMovie(64, 48, 8, c.kind, c.paletteShift), 64, 48));
    const ZanthCRun run = RunZanthC("\"" + dir.File("in.flc") + "\" \"" + dir.File("o.zth") + "\" " + c.switches);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Fnv1a(dir.File("o.zth")), c.checksum) << c.switches << std::hex << " 0x" << Fnv1a(dir.File("o.zth"));
  }
}

}  // namespace
}  // namespace zthtest
