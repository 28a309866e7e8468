// What every program answers alike: --help and /? print the whole usage to
// standard output with exit code 0, -h too where /H is no switch of the
// program's own, --version prints "<program> <version>", and a usage error
// prints the usage to standard error with exit code 1 (QEL2EXE keeps its own
// result codes, ZanthScr its usage box and exit code 0).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using zthtest::ProgramResult;
using zthtest::RunProgram;

struct Program {
  const char* name;
  const char* path;
  std::string usageStart;               // the usage text begins so
  bool dashHIsHelp;                     // false where -h# is the sub-frame height
  std::vector<std::string> usageError;  // arguments that are a usage error
  int usageErrorExit;                   // the exit code then
  bool usageErrorOnStderr;              // the usage goes to standard error then
};

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
#ifdef ZANTHC_PATH
      {"ZanthC", ZANTHC_PATH, "Syntax:  Zanth <Input Graphics File>", false, {"in.flc"}, 1, true},
#endif
      {"Pictox", PICTOX_PATH, "Syntax:  Pictox <Input Graphics File>", false, {"in.bmp"}, 1, true},
      {"Audiox", AUDIOX_PATH, "SYNTAX:  Audiox  InputSoundFile", true, {"in.wav"}, 1, true},
      {"ZanthFR", ZANTHFR_PATH, "SYNTAX:  ZanthFR  ZanthFile", true, {"film.zth"}, 1, true},
      {"zthinfo", ZTHINFO_PATH, "SYNTAX:  zthinfo  [--json]  FileName", true, {}, 1, true},
      {"zthdump", ZTHDUMP_PATH, "usage: zthdump FILE.zth", true, {"--bogus"}, 1, true},
      {"ZanthPlay", ZANTHPLAY_PATH, "Usage: ZanthPlay FILE.zth", true, {"--bogus"}, 1, true},
      // 8005: the syntax result, as the process's low eight bits.
      {"QEL2EXE", QEL2EXE_PATH, "SYNTAX:  QEL2EXE  InputPlayer[.EXE]", true, {"player.exe"}, 8005 & 0xFF, false},
      {"ZanthScr", ZANTHSCR_PATH, "ZanthScript V 4.2a - the Zanther script player", true, {"/Q"}, 0, false},
  };
  return programs;
}

class StandardOptions : public ::testing::TestWithParam<Program> {
 protected:
  // Every program runs in an empty folder, so that nothing it might pick up
  // (autoexec.zs) is there.
  ProgramResult Run(const std::vector<std::string>& args) {
    return RunProgram(GetParam().path, args, {"ZANTH_HEADLESS=1"}, "", dir_.path());
  }
  zthtest::TempDir dir_;
};

TEST_P(StandardOptions, HelpGoesToStandardOutputWithSuccess) {
  const Program& p = GetParam();
  std::vector<std::string> asks = {"--help", "/?", "-?"};
  if (p.dashHIsHelp) asks.push_back("-h");
  for (const std::string& ask : asks) {
    SCOPED_TRACE(ask);
    const ProgramResult r = Run({ask});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind(p.usageStart, 0), 0u) << r.out;
    // ZanthScr shows its usage box as well (printed on standard error when headless).
    if (std::string(p.name) != "ZanthScr") EXPECT_EQ(r.err, "");
  }
  // The whole usage: a text as long as the one a usage error shows.
  if (p.usageErrorOnStderr) {
    const ProgramResult help = Run({"--help"});
    const ProgramResult error = Run(p.usageError);
    EXPECT_NE(error.err.find(help.out), std::string::npos) << "help:\n" << help.out << "\nerror:\n" << error.err;
  }
}

TEST_P(StandardOptions, DashHIsASwitchWhereTheProgramHasOne) {
  const Program& p = GetParam();
  if (p.dashHIsHelp) GTEST_SKIP() << p.name << " takes -h as help";
  const ProgramResult r = Run({"-h"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(p.usageStart), std::string::npos) << r.err;
}

TEST_P(StandardOptions, VersionIsOneLine) {
  const Program& p = GetParam();
  const ProgramResult r = Run({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string(p.name) + " " + ZANTH_VERSION_TEXT + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_P(StandardOptions, UsageErrorGoesToStandardError) {
  const Program& p = GetParam();
  const ProgramResult r = Run(p.usageError);
  EXPECT_EQ(r.exitCode, p.usageErrorExit) << r.out << r.err;
  if (p.usageErrorOnStderr) {
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(p.usageStart), std::string::npos) << r.err;
  } else if (std::string(p.name) == "ZanthScr") {
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("[message box] " + p.usageStart), std::string::npos) << r.err;
  } else {
    EXPECT_NE((r.out + r.err).find(p.usageStart), std::string::npos) << r.out << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, StandardOptions, ::testing::ValuesIn(Programs()),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
