// The SYSTEM, ENV, EXECUTE, MCI and PRINT commands, run as scripts.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/display_mode.h"
#include "platform/process.h"
#include "tests/support/script_harness.h"

namespace {

using SystemCommands = ScriptFolder;

// Run puts alpha and beta after the script name, and SYSTEMCOMMANDLINE joins them with one space.
// The program runs inside this test process, so the current exe is the test binary.
TEST_F(SystemCommands, ReportFactsOfTheMachineAndTheRun) {
  const std::string err = Run(
      "SYSTEMPLATFORM P\nSYSTEMOSMAJOR MA\nSYSTEMOSMINOR MI\n"
      "SYSTEMDATETIME D '^Y-^m-^d ^H:^M'\nSYSTEMDATETIME N 'no codes'\n"
      "SYSTEMCOMMANDLINE C\nSYSTEMCURRENTSCRIPT S\nSYSTEMCURRENTEXE E\n"
      "SYSTEMTIMER T\nSYSTEMMEMORY M\nSYSTEMCOLORS K\nSYSTEMUSEMMX X 2\n"
      "SYSTEMDISPLAYRESOLUTION 0\nSYSTEMUSEDIRECTSOUND\n"
      "MCISENDSTRING R 'status cdaudio mode'\n",
      {"alpha", "beta"});
  EXPECT_EQ(ErrorText(err), "");
  EXPECT_EQ(Var("P"), "Win32");
  EXPECT_EQ(Var("MA"), "10");
  EXPECT_EQ(Var("MI"), "0");
  EXPECT_TRUE(std::regex_match(Var("D"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)"))) << Var("D");
  EXPECT_EQ(Var("N"), "no codes");
  EXPECT_EQ(Var("C"), "alpha beta");
  EXPECT_EQ(Var("S"), folder_ + "/t.zs");
  EXPECT_TRUE(std::filesystem::equivalent(Var("E"), "/proc/self/exe"));
  EXPECT_TRUE(std::regex_match(Var("T"), std::regex(R"(-?\d+)")));
  EXPECT_GT(std::stoll(Var("M")), 0);
  EXPECT_EQ(Var("K"), "16777216");
  EXPECT_TRUE(Var("X") == "0" || Var("X") == "1");
  // rfind with position 0 tests only whether the text starts with "Error: ". The failed MCI query
  // fills R without raising an error box.
  EXPECT_EQ(Var("R").rfind("Error: ", 0), 0u) << Var("R");
}

// The desktop's own mode is back at the program's end, also after an error;
// an unknown mode number is no error.
TEST_F(SystemCommands, DisplayResolutionLastsUntilTheProgramEnds) {
  // The first run ends normally. The second ends with a bare VARSET, which must raise an error
  // box. After both runs the display mode must no longer be emulated, and the unknown mode 9
  // raises nothing.
  for (const char* end : {"", "VARSET\n"}) {
    const std::string err = Run(std::string("SYSTEMDISPLAYRESOLUTION 3\nSYSTEMDISPLAYRESOLUTION 9\n"
                                            "SCREENGRAPHICS R 200 100\n") + end);
    // *end is '\0' only for the empty ending, so an error text is expected just for the VARSET
    // run.
    EXPECT_EQ(ErrorText(err).empty(), *end == '\0') << err;
    EXPECT_FALSE(platform::CurrentDisplayMode().emulated());
  }
  EXPECT_EQ(ErrorText(Run("SYSTEMDISPLAYRESOLUTION\n")),
            " Needed a number in command:\n    SYSTEMDISPLAYRESOLUTION \n  In script file: t.zs  At line number: 1.\n");
}

// An empty parameter and a missing one give different messages. A parameter on a command that
// takes none is a bad command, not something ignored.
TEST_F(SystemCommands, ParameterRulesOfTheSystemCommands) {
  EXPECT_EQ(ErrorText(Run("SYSTEMUSEDIRECTSOUND 1\n")),
            " Bad script command:\n    SYSTEMUSEDIRECTSOUND 1\n  In script file: t.zs  At line number: 1.\n");
  EXPECT_EQ(ErrorText(Run("EXECUTE R ''\n")),
            " Needed a non-empty parameter in command:\n    EXECUTE R ''\n  In script file: t.zs  At line number: 1.\n");
  EXPECT_EQ(ErrorText(Run("ENVSET 'A'\n")),
            " Needed a parameter in command:\n    ENVSET 'A'\n  In script file: t.zs  At line number: 1.\n");
}

// The name is set in lower case outside the script, so ENVGET in upper case must find it.
TEST_F(SystemCommands, EnvironmentIgnoresTheCaseOfNames) {
  setenv("zanth_lower", "lv", 1);
  const std::string err = Run(
      "ENVSET 'zanth_test_var' 'v1'\nENVGET A 'Zanth_Test_Var'\nENVGET L 'ZANTH_LOWER'\n"
      "VARSET B 'old'\nENVSET 'ZANTH_TEST_VAR' ''\nENVGET B 'zanth_test_var'\n");
  EXPECT_EQ(ErrorText(err), "");
  EXPECT_EQ(Var("A"), "v1");
  EXPECT_EQ(Var("L"), "lv");
  EXPECT_EQ(Var("B"), "");
  // Setting a variable to '' removes it from the process environment rather than leaving it empty,
  // and ENVGET of a missing name gives "".
  EXPECT_EQ(getenv("ZANTH_TEST_VAR"), nullptr);
}

// The program is started directly: shell syntax in the line, also from a
// variable, only ever becomes arguments.
TEST_F(SystemCommands, ExecuteStartsTheProgramWithoutAShell) {
  // The script asks for 'tool.exe', and R2 is expected to start it, so that name must reach this
  // link called tool in the current folder.
  std::filesystem::create_symlink(ZANTH_EXEC_HELPER, folder_ + "/tool");
  const std::string err = Run(
      "VARSET V 'v1 ;touch pwned2'\n"
      "EXECUTE R1 '\"" ZANTH_EXEC_HELPER "\" out1.txt \"a b\" c\\\"d x;touch${IFS}pwned $(touch pwned) %V%'\n"
      "EXECUTE R2 'tool.exe out2.txt z'\n"
      "EXECUTE R3 'no_such_program_zz'\n"
      "EXECUTE R4 'q:\\no_such_folder_zz\\prog.exe'\n");
  EXPECT_EQ(ErrorText(err), "");
  EXPECT_EQ(Var("R1"), "33");
  EXPECT_EQ(Var("R2"), "33");
  EXPECT_EQ(Var("R3"), "2");
  EXPECT_EQ(Var("R4"), "3");
  ASSERT_TRUE(WaitForFile("out1.txt"));
  // The helper writes each word after its output file on a line of its own. %V% expands to three
  // words, and the separators ; $() ${IFS} stay inside words.
  EXPECT_EQ(ReadFile("out1.txt"), "a b\nc\"d\nx;touch${IFS}pwned\n$(touch\npwned)\nv1\n;touch\npwned2\n");
  ASSERT_TRUE(WaitForFile("out2.txt"));
  EXPECT_EQ(ReadFile("out2.txt"), "z\n");
  EXPECT_FALSE(Exists("pwned"));
  EXPECT_FALSE(Exists("pwned2"));
  // Ended programs are collected.
  for (int i = 0; i < 1000 && platform::StartedProgramsPending() > 0; ++i) {
    platform::ReapStartedPrograms();
    usleep(10000);
  }
  EXPECT_EQ(platform::StartedProgramsPending(), 0);
}

// PATH holds only an empty folder, so no spooler can be found and printing falls back to files.
TEST_F(SystemCommands, PrintingWithoutASpoolerGoesToAFile) {
  std::filesystem::create_directory("emptybin");
  const std::string path = getenv("PATH");
  setenv("PATH", (folder_ + "/emptybin").c_str(), 1);
  const std::string err1 = Run("PRINTBEGIN\nPRINTPAGEADV\nPRINTPAGEADV\nPRINTEND\nPRINTPAGEADV\n");
  const std::string err2 = Run("PRINTBEGIN 'out.prn'\nPRINTBEGIN\nPRINTPAGEADV\n");
  const std::string err3 = Run("PRINTBEGIN lpt2\nPRINTBEGIN lpt3\n");
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(ErrorText(err1), "");
  // Read after all three runs: lpt1 still holds two form feeds. So the PRINTPAGEADV after PRINTEND
  // wrote nothing, and run 2's second PRINTBEGIN did not move output away from out.prn.
  EXPECT_EQ(ReadFile("lpt1"), "\f\f");
  EXPECT_EQ(ErrorText(err2), "");
  EXPECT_EQ(ReadFile("out.prn"), "\f");  // closed at program end
  EXPECT_EQ(ErrorText(err3),
            " Bad script command:\n    PRINTBEGIN lpt3\n  In script file: t.zs  At line number: 2.\n");
  EXPECT_FALSE(Exists("lpt3"));
}

// lp on PATH is the helper, and ZANTH_TEST_LP_OUT names the file it writes. The device name PRN
// must be handed to lp and must not become a file.
TEST_F(SystemCommands, PrintingToADeviceFeedsTheSpooler) {
  std::filesystem::create_directory("bin");
  std::filesystem::create_symlink(ZANTH_EXEC_HELPER, folder_ + "/bin/lp");
  const std::string path = getenv("PATH");
  setenv("PATH", (folder_ + "/bin").c_str(), 1);
  setenv("ZANTH_TEST_LP_OUT", (folder_ + "/printed").c_str(), 1);
  const std::string err = Run("PRINTBEGIN PRN\nPRINTPAGEADV\n");  // handed over at program end
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(ErrorText(err), "");
  ASSERT_TRUE(WaitForFile("printed"));
  EXPECT_EQ(ReadFile("printed"), "\f");
  EXPECT_FALSE(Exists("prn"));
}

}  // namespace
