// ZanthFR as a user runs it: the frame-rate field rewritten in place, nothing
// else touched, refusals that leave the file as it was.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/tools/tool_fixture.h"

namespace {

using toolstest::Le32;
using zthtest::ProgramResult;
using zthtest::ReadBytes;
using zthtest::RunProgram;
using zthtest::WriteWholeFile;

const char kUsage[] =
    "SYNTAX:  ZanthFR  ZanthFile  [/Switches]\n"
    "  Switches:\n"
    "    /F#### = Specify a new frame rate (minus=MS Per Frame).\n";
const char kBanner[] = "Change frame rate. V4.2a\n";

TEST(ZanthFR, RewritesOnlyTheFrameRateField) {
  struct Case {
    const char* name;           // the file made
    std::vector<std::string> args;  // "@" stands for the temp folder
    int32_t stored;             // the frameRate field afterwards
  } cases[] = {
      {"film.zth", {"@/film.zth", "/F15"}, -6667},          // 100000 / 15 in 10-us units
      {"film.zth", {"/F-66", "@/film.zth"}, 66},             // 66 ms per frame; switch first
      {"film.zth", {"@/film", "/f25"}, -4000},               // ".zth" added; lower-case switch
      {"My Film.zth", {"\"@/My Film.zth\"", "-F10"}, -10000},  // blanks in a quoted name
      {"film.zth", {"@\\FILM.ZTH", "/F-1"}, 1},              // Windows separators and letter case
  };
  for (const Case& c : cases) {
    zthtest::TempDir dir;
    const std::string path = dir.File(c.name);
    const std::vector<uint8_t> before = toolstest::MovieBytes(8, 8, 3);
    WriteWholeFile(path, before);
    std::vector<std::string> args;
    for (std::string a : c.args) {
      const size_t at = a.find('@');
      if (at != std::string::npos) a.replace(at, 1, dir.path());
      args.push_back(a);
    }
    const ProgramResult r = RunProgram(ZANTHFR_PATH, args);
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Frame rate successfully changed.\n");
    EXPECT_EQ(r.err, kBanner);
    std::vector<uint8_t> after = ReadBytes(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(int32_t(Le32(after, 16)), c.stored);
    std::copy_n(before.begin() + 16, 4, after.begin() + 16);
    EXPECT_EQ(after, before) << "bytes other than the field changed";
  }
}

TEST(ZanthFR, RefusalsLeaveTheFileUnchanged) {
  zthtest::TempDir dir;
  const std::vector<uint8_t> zth2 = toolstest::MovieBytes(8, 8, 2);
  const std::vector<uint8_t> zth4 = toolstest::MovieBytes(8, 8, 2, 100, false, 0, 0, true);
  std::vector<uint8_t> shortFile(zth2.begin(), zth2.begin() + 12);  // "ZTH2" but no whole header
  WriteWholeFile(dir.File("a.zth"), zth2);
  WriteWholeFile(dir.File("full.zth"), zth4);
  WriteWholeFile(dir.File("short.zth"), shortFile);
  WriteWholeFile(dir.File("text.zth"), std::vector<uint8_t>(200, 'x'));
  const std::string usage = kUsage;
  const std::string kBanner = ::kBanner;
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      // Usage errors: the usage goes to standard error.
      {{dir.File("a.zth")}, "", kBanner + usage},                  // no /F
      {{dir.File("a.zth"), "/F0"}, "", kBanner + usage},           // /F0
      {{"/F15"}, "", kBanner + usage},                             // no name
      {{dir.File("a.zth"), "/F15", "/Q"}, "", kBanner + usage},    // a stray switch
      {{dir.File("full.zth"), "/F15"}, "", std::string(kBanner) + "ZanthFR: File isn't a Zanther file.\n"},
      {{dir.File("text.zth"), "/F15"}, "", std::string(kBanner) + "ZanthFR: File isn't a Zanther file.\n"},
      {{dir.File("short.zth"), "/F15"}, "", std::string(kBanner) + "ZanthFR: File isn't a Zanther file.\n"},
      // The name (".zth" added) and the system's reason follow the message.
      {{dir.File("missing"), "/F15"}, "",
       std::string(kBanner) + "ZanthFR: Error opening the Zanther file. '" + dir.File("missing.zth") +
           "': No such file or directory\n"},
      // Out of range, checked before the value is negated.
      {{dir.File("a.zth"), "/F-2147483648"}, "",
       std::string(kBanner) + "ZanthFR: The frame rate /F-2147483648 is out of range: give 1 to 100000 frames per "
                              "second, or -1 to -3600000 milliseconds per frame.\n"},
      {{dir.File("a.zth"), "/F100001"}, "",
       std::string(kBanner) + "ZanthFR: The frame rate /F100001 is out of range: give 1 to 100000 frames per "
                              "second, or -1 to -3600000 milliseconds per frame.\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = RunProgram(ZANTHFR_PATH, c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(ReadBytes(dir.File("a.zth")), zth2);
  EXPECT_EQ(ReadBytes(dir.File("full.zth")), zth4);
  EXPECT_EQ(ReadBytes(dir.File("short.zth")), shortFile);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.zth", "full.zth", "short.zth", "text.zth"}));
}

TEST(ZanthFR, HelpGoesToStandardOutputWithSuccess) {
  const ProgramResult r = RunProgram(ZANTHFR_PATH, {"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(r.err, "");
}

}  // namespace
