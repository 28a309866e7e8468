// ZanthScr end to end: loading, the run loop, errors and the VAR commands,
// checked through what a user sees (message boxes, variables, trace files).

#include <gtest/gtest.h>

#include "tests/support/script_harness.h"

namespace {

// Title of the information box. The first test expects this box to be printed even when loading
// fails.
const char* const kInfoTitle = "ZanthScript - V4.2a";

TEST(ScriptRun, ErrorBoxNamesMessageDetailFileAndLine) {
  ScriptHarness h;
  const std::string printed = h.Run("# comment\n\nVARSET A 1\nFOO 1\n");
  EXPECT_EQ(ScriptHarness::ErrorBox(printed),
            " Bad script command:\n    FOO 1\n  In script file: main.zs  At line number: 4.\n");
  // Loading stops before anything of the script has run.
  EXPECT_EQ(ScriptHarness::Variable("A"), "");
  EXPECT_NE(ScriptHarness::Box(printed, kInfoTitle), "");
}

TEST(ScriptRun, UsageBoxForSwitchesAndMissingAutoexec) {
  ScriptHarness h;
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"ZanthScr", "/?"}, {"ZanthScr", "--help"}, {"ZanthScr", "main.zs", "-q"},
        {"ZanthScr"}}) {
    const std::string printed = h.RunCommandLine(words);
    EXPECT_EQ(ScriptHarness::Box(printed, "ZanthScript V 4.2a - the Zanther script player"),
              " Syntax:  ZanthScr  <Zanther Script[.zs]>\n");
    EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  }
}

// An absolute path starting with a slash is taken as a script, not a switch, and the "/#77" word
// after it raises no error box. "sub\game" finds Sub/Game.ZS despite the backslash, the case and
// the missing extension. A name that is not found is reported with ".zs" added.
TEST(ScriptRun, PathsAreNotSwitches) {
  ScriptHarness h;
  h.WriteFile("Sub/Game.ZS", "VARSET Ran 'yes'\n");
  // An absolute path, and an old-style name with backslashes, another case and no extension.
  std::string printed = h.RunCommandLine({"ZanthScr", (h.dir() / "Sub" / "Game.ZS").string(), "/#77"});
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  EXPECT_EQ(ScriptHarness::Variable("RAN"), "yes");
  printed = h.RunCommandLine({"ZanthScr", "sub\\game"});
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  EXPECT_EQ(ScriptHarness::Variable("RAN"), "yes");
  printed = h.RunCommandLine({"ZanthScr", "nothere"});
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), " Error opening:\n    nothere.zs\n");
}

// With no script named and autoexec.zs present, that file runs.
TEST(ScriptRun, AutoexecAndTheRestOfTheCommandLine) {
  ScriptHarness h;
  h.WriteFile("autoexec.zs", "VARSET A 'auto'\n");
  EXPECT_EQ(ScriptHarness::ErrorBox(h.RunCommandLine({"ZanthScr"})), "");
  EXPECT_EQ(ScriptHarness::Variable("A"), "auto");
}

// This script covers the forms VARSET accepts: a blank, "=" or "," before the value, and a
// lower-case command. A bare name copies that variable's value, while 'A' in quotes is the literal
// letter. After VARPUSH, the changes and the two VARPOPs, A, B and Unset are back to their pushed
// values and no error box appears. An emptied variable expands to "".
TEST(ScriptRun, VariablesSetReadAndRestored) {
  ScriptHarness h;
  const std::string printed = h.Run(
      "VARSET A 5\n"
      "VARSET B = 7\n"
      "varset c, 9\n"
      "VARSET Copy A\n"
      "VARSET Text 'A'\n"
      "VARSET Msg 'Score: %a% of %B%'\n"
      "VARSET Gone 'x'\n"
      "VARSET Gone ''\n"
      "VARPUSH A B Unset\n"
      "VARSET A 1\n"
      "VARSET B ''\n"
      "VARSET Unset 'now set'\n"
      "VARPOP\n"
      "VARPOP\n"
      "VARSET Dots '%Gone%.'\n"
      "VARFREE c\n");
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  EXPECT_EQ(ScriptHarness::Variable("A"), "5");
  EXPECT_EQ(ScriptHarness::Variable("B"), "7");
  EXPECT_EQ(ScriptHarness::Variable("C"), "");
  EXPECT_EQ(ScriptHarness::Variable("COPY"), "5");
  EXPECT_EQ(ScriptHarness::Variable("TEXT"), "A");
  EXPECT_EQ(ScriptHarness::Variable("MSG"), "Score: 5 of 7");
  EXPECT_EQ(ScriptHarness::Variable("UNSET"), "");
  EXPECT_EQ(ScriptHarness::Variable("DOTS"), ".");
}

// script is the whole script file; box is the exact error box expected from running it.
struct ErrorCase {
  const char* script;
  const char* box;
};

// Among the cases: a quoted name where a variable is needed, a missing value even after "=", an
// extra value, and a bare word as the value. An error in a segment after ";" reports only that
// segment as the command.
TEST(ScriptRun, ParameterErrors) {
  const ErrorCase cases[] = {
      {"VARSET 'A' 1\n", " Needed a variable in command:\n    VARSET 'A' 1\n  In script file: main.zs  At line number: 1.\n"},
      {"VARSET A\n", " Needed a parameter in command:\n    VARSET A\n  In script file: main.zs  At line number: 1.\n"},
      {"VARSET A =\n", " Needed a parameter in command:\n    VARSET A =\n  In script file: main.zs  At line number: 1.\n"},
      {"VARSET A 1 2\n", " Bad script command:\n    VARSET A 1 2\n  In script file: main.zs  At line number: 1.\n"},
      {"VARSET A abc.txt\n", " Bad script command:\n    VARSET A abc.txt\n  In script file: main.zs  At line number: 1.\n"},
      {"VARSET A 1 ; BOGUS\n", " Bad script command:\n    BOGUS\n  In script file: main.zs  At line number: 1.\n"},
      {"GOTO, 'x'\n", " Bad script command:\n    GOTO, 'x'\n  In script file: main.zs  At line number: 1.\n"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptHarness h;
    EXPECT_EQ(ScriptHarness::ErrorBox(h.Run(c.script)), c.box);
  }
}

// Labels may have leading blanks and a trailing comment, and an empty ":" is accepted. Every
// segment of a ";" chain runs, and "; #" ends a chain without error.
TEST(ScriptRun, CommentsChainsAndLabels) {
  ScriptHarness h;
  const std::string printed = h.Run(
      "  :Loop  # start\n"
      ":\n"
      "VARSET A 1 # a comment\n"
      "VARSET B 2 ; VARSET C 3 ; VARSET D 4\n"
      "VARSET E 5 ; # nothing more\n");
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  EXPECT_EQ(ScriptHarness::Variable("A"), "1");
  EXPECT_EQ(ScriptHarness::Variable("C"), "3");
  EXPECT_EQ(ScriptHarness::Variable("D"), "4");
  EXPECT_EQ(ScriptHarness::Variable("E"), "5");
}

TEST(ScriptRun, LongLinesAreSplitAt767Bytes) {
  ScriptHarness h;
  // The first 767 bytes form one line; the rest is read as the next line.
  std::string line = "VARSET A '" + std::string(756, 'x') + "'";  // 767 bytes
  ASSERT_EQ(line.size(), 767u);
  std::string script = line + "VARSET B 2\n";
  EXPECT_EQ(ScriptHarness::ErrorBox(h.Run(script)), "");
  EXPECT_EQ(ScriptHarness::Variable("A").size(), 756u);
  EXPECT_EQ(ScriptHarness::Variable("B"), "2");

  ScriptHarness h2;
  std::string cut = "VARSET A '" + std::string(800, 'y') + "'\n";
  const std::string box = ScriptHarness::ErrorBox(h2.Run(cut));
  EXPECT_NE(box.find(" Bad script command:\n    " + std::string(43, 'Y') + "' \n"), std::string::npos) << box;
  EXPECT_NE(box.find("At line number: 2."), std::string::npos);
}

TEST(ScriptRun, TooManyLabels) {
  ScriptHarness h;
  std::string script;
  for (int i = 0; i < 513; ++i) script += ":L" + std::to_string(i) + "\n";
  EXPECT_EQ(ScriptHarness::ErrorBox(h.Run(script)), " Too many labels.  In script file: main.zs  At line number: 513.\n");
}

TEST(ScriptRun, VarPushPastTheStackStopsCleanly) {
  ScriptHarness h;
  std::string script = "VARSET V '" + std::string(700, 'v') + "'\n";
  for (int i = 0; i < 12; ++i) script += "VARPUSH V\n";
  const std::string box = ScriptHarness::ErrorBox(h.Run(script));
  EXPECT_NE(box.find(" Variable stack full in command:\n    VARPUSH V\n"), std::string::npos) << box;
  EXPECT_NE(box.find("At line number: 13."), std::string::npos);
}

// Tracing starts after the DEBUGFILE line, which is not itself logged, and the file opens with
// CRLF. Each line is logged with its number, and VARSET adds ***name="value". A chained segment is
// logged again after "->". DEBUGTEXT writes its text followed by a blank line, and VARLIST's error
// message goes into the trace as well.
TEST(ScriptRun, DebugTraceAndErrorInIt) {
  ScriptHarness h;
  h.Run(
      "DEBUGFILE 'trace.log'\n"
      "VARSET N 5\n"
      "DEBUGTEXT 'note'\n"
      "VARSET A 1 ; VARSET B ''\n"
      "VARLIST\n");
  EXPECT_EQ(h.ReadFile("trace.log"),
            "\r\n"
            "  2:     VARSET N 5  ***N=\"5\"\r\n"
            "  3:     DEBUGTEXT 'note'\r\nnote\r\n\r\n"
            "  4:     VARSET A 1 ; VARSET B ''  ***A=\"1\"\r\n"
            "   -> 4:     VARSET B ''  ***B=\"\"\r\n"
            "  5:     VARLIST \r\n"
            "  A window hasn't been created yet (use ScreenGraphics first).\r\n\r\n");
}

// Each file stops with the DEBUGFILE line that ends it and has no CRLF after that. DEBUGFILE ''
// turns tracing off, so the VARSET Z line reaches neither file.
TEST(ScriptRun, DebugFileSwitchesAndOff) {
  ScriptHarness h;
  h.Run(
      "DEBUGFILE 'a.log'\n"
      "VARSET X 1\n"
      "DEBUGFILE 'b.log'\n"
      "VARSET Y 2\n"
      "DEBUGFILE ''\n"
      "VARSET Z 3\n");
  EXPECT_EQ(h.ReadFile("a.log"), "\r\n  2:     VARSET X 1  ***X=\"1\"\r\n  3:     DEBUGFILE 'b.log'");
  EXPECT_EQ(h.ReadFile("b.log"), "\r\n  4:     VARSET Y 2  ***Y=\"2\"\r\n  5:     DEBUGFILE ''");
}

}  // namespace

namespace {

// The only check is that no "Bad script command" box appears, so the text lines are never parsed
// as commands.
TEST(ScriptRun, TextBlockLinesAreStoredNotCompiled) {
  ScriptHarness h;
  // The lines between TEXTBEGIN and TEXTEND are text, not commands: loading
  // succeeds and the run reaches TEXTBEGIN itself.
  const std::string box = ScriptHarness::ErrorBox(
      h.Run("VARSET A 1\nTEXTBEGIN\nHello %A%\nnot a command\n  textend now\nVARSET B 2\n"));
  EXPECT_EQ(ScriptHarness::Variable("A"), "1");
  EXPECT_EQ(box.find("Bad script command"), std::string::npos) << box;
}

}  // namespace
