// The scale-out example of docs/batch.md, run as written: GNU parallel
// compresses a folder of picture series with ZanthC, one job per series, then
// catalogues the films with zthinfo --json into one JSON Lines file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/tools/tool_fixture.h"

namespace {

// The two command lines of docs/batch.md, word for word.
const char kCompress[] =
    "mkdir -p films\n"
    "parallel 'n=$(ls {}/*.bmp | wc -l); ZanthC \"{}/????.bmp*1-$n\" films/{/}.zth /O /#0' ::: frames/*\n";
const char kCatalogue[] = "parallel -k zthinfo --json ::: films/*.zth > catalogue.jsonl\n";

TEST(ScaleOut, ParallelCompressesAndCataloguesASeriesFolder) {
#ifndef ZANTHC_PATH
  GTEST_SKIP() << "ZanthC is not part of this build (no compressor target), so the example cannot run";
#else
  // A missing GNU parallel fails the test instead of skipping it, so the example is never passed
  // over in silence.
  if (zthtest::RunProgram("/bin/sh", {"-c", "command -v parallel"}).exitCode != 0)
    GTEST_FAIL() << "GNU parallel is missing (scripts/setup.sh installs it)";
  zthtest::TempDir dir;
  // Three series of different lengths and colours.
  const struct {
    const char* name;
    int frames;
  } series[] = {{"beach", 3}, {"city", 5}, {"forest", 2}};
  for (const auto& s : series) {
    std::filesystem::create_directories(dir.File("frames/") + s.name);
    for (int f = 1; f <= s.frames; ++f) {
      char file[32];
      std::snprintf(file, sizeof file, "/%04d.bmp", f);
      zthtest::WriteWholeFile(dir.File("frames/") + s.name + file,
                              toolstest::Bmp24(32, 16, {uint8_t(40 * f), uint8_t(s.frames * 30), 200}));
    }
  }
  const char* systemPath = std::getenv("PATH");
  // The directories of this build's ZanthC and zthinfo come first, so the bare names in the
  // command lines resolve to them. The system PATH follows so that parallel and the shell tools
  // are found, with /usr/bin:/bin used when PATH is unset.
  const std::string path = "PATH=" + std::filesystem::path(ZANTHC_PATH).parent_path().string() + ":" +
                           std::filesystem::path(ZTHINFO_PATH).parent_path().string() + ":" +
                           (systemPath ? systemPath : "/usr/bin:/bin");
  // Run in the temp folder, so that the relative frames/ and films/ paths of the command lines
  // land there.
  const zthtest::ProgramResult compress = zthtest::RunProgram("/bin/bash", {"-c", kCompress}, {path}, "", dir.path());
  ASSERT_EQ(compress.exitCode, 0) << compress.out << compress.err;
  const zthtest::ProgramResult catalogue = zthtest::RunProgram("/bin/bash", {"-c", kCatalogue}, {path}, "", dir.path());
  ASSERT_EQ(catalogue.exitCode, 0) << catalogue.err;

  std::istringstream lines(zthtest::ReadWholeFile(dir.File("catalogue.jsonl")));
  std::string line;
  size_t i = 0;
  for (; std::getline(lines, line); ++i) {
    // This stops before `series[i]` would be read past its end when the catalogue holds more lines
    // than series.
    ASSERT_LT(i, std::size(series)) << line;
    SCOPED_TRACE(line);
    // An rfind at position 0 that returns 0 means the line starts with the film's quoted name.
    EXPECT_EQ(line.rfind(std::string("{\"name\":\"films/") + series[i].name + ".zth\"", 0), 0u);
    EXPECT_NE(line.find("\"kindNumber\":129,\"width\":32,\"height\":16,\"frames\":" + std::to_string(series[i].frames) + ","),
              std::string::npos);
    EXPECT_EQ(line.back(), '}');
  }
  // The catalogue must hold exactly one line per series, no fewer.
  EXPECT_EQ(i, std::size(series));
#endif
}

}  // namespace
