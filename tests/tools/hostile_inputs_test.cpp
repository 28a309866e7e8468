// Inputs a hostile archive may hold, given to every tool that reads pictures,
// sound or films: a named pipe never holds a tool (it is refused as no file),
// and an input that cannot be opened is named with the system's reason.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tools/tool_fixture.h"

namespace {

using zthtest::ProgramResult;
using zthtest::RunProgram;

struct ToolCase {
  const char* program;
  std::vector<std::string> args;
  bool fails;  // zthinfo reports on any file, readable or not, and succeeds
};

std::vector<ToolCase> ReadersOf(const std::string& input) {
  std::vector<ToolCase> cases{
      {PICTOX_PATH, {input, "out.gif"}, true},     {AUDIOX_PATH, {input, "out.wav"}, true},
      {ZTHINFO_PATH, {input}, true},               {ZANTHPLAY_PATH, {"--fast", input}, true},
      {ZTHDUMP_PATH, {input}, true},
  };
#ifdef ZANTHC_PATH
  cases.push_back({ZANTHC_PATH, {input, "out.zth", "/L0"}, true});
#endif
  return cases;
}

// A pipe without a writer under every name a reader may be asked for: the
// tool ends at once, with a failure (zthinfo with its report), and writes nothing.
TEST(HostileInputs, NamedPipesNeverHoldATool) {
  zthtest::TempDir dir("zanth_pipes");
  for (const char* name : {"pipe.zth", "pipe.flc", "pipe.wav", "pipe.bmp", "pipe.mp4", "pipe.lst"}) {
    ASSERT_EQ(mkfifo(dir.File(name).c_str(), 0644), 0) << name;
    for (const ToolCase& c : ReadersOf(name)) {
      SCOPED_TRACE(std::string(c.program) + " " + name);
      const ProgramResult r = RunProgram(c.program, c.args, {"ZANTH_HEADLESS=1"}, "", dir.path());
      EXPECT_EQ(r.exitCode, c.fails ? 1 : 0);
      EXPECT_NE(r.err + r.out, "");
    }
    // A list that names the pipe.
    zthtest::WriteWholeFile(dir.File("in.lst"), std::vector<uint8_t>(name, name + std::string(name).size()));
    const ProgramResult listed = RunProgram(PICTOX_PATH, {"in.lst", "out.gif"}, {}, "", dir.path());
    EXPECT_EQ(listed.exitCode, 1) << name;
    std::remove(dir.File("in.lst").c_str());
    std::vector<std::string> left = dir.Entries();
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& e) { return e.rfind("out", 0) == 0; }), 0);
  }
}

// An input that is missing or unreadable: the message gives the system's reason.
TEST(HostileInputs, InputsThatCannotBeOpenedSayWhy) {
  zthtest::TempDir dir("zanth_inputs");
  zthtest::WriteWholeFile(dir.File("locked.bmp"), toolstest::Bmp24(8, 8, {1, 2, 3}));
  chmod(dir.File("locked.bmp").c_str(), 0);
  const bool rootReads = access(dir.File("locked.bmp").c_str(), R_OK) == 0;
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string expected;
  };
  std::vector<Case> cases{
      {PICTOX_PATH, {"nosuch.png", "out.gif"}, "Pictox: Error reading nosuch.png: cannot open the file (No such file or directory)."},
  };
  if (!rootReads)
    cases.push_back({PICTOX_PATH, {"locked.bmp", "out.gif"}, "Pictox: Error reading locked.bmp: cannot open the file (Permission denied)."});
#ifdef ZANTHC_PATH
  cases.push_back({ZANTHC_PATH, {"nosuch.png", "out.zth"}, "ZanthC: Error reading nosuch.png: cannot open the file (No such file or directory)."});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramResult r = RunProgram(c.program, c.args, {}, "", dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.expected + "\n"), std::string::npos) << r.err;
  }
}

}  // namespace
