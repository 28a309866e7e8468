// Control flow run as scripts: the debug trace of jumps, subroutines,
// conditions and nested scripts, the edge cases of each command, and waits
// on a simulated clock.

#include <gtest/gtest.h>

#include <string>

#include "decoder/clock.h"
#include "tests/script/script_case.h"

namespace {

// The expected trace is written out from the trace rules: every command line
// starts with the indentation (two blanks per running script and active
// GOSUB) and the 7-character line field; assignments, decisions and jumps are
// written inside it; lines run from CurrentLine are marked " -> ".
TEST(ControlTrace, NestedSubroutinesConditionsScriptsAndAnError) {
  ScriptHarness h;
  h.WriteFile("sub.zs",
              "VARSET In 'sub'\n"       // 1
              "EXIT\n"                  // 2
              ":Entry\n"                // 3
              "GOSUB 'Deep'\n"          // 4
              "RETURN\n"                // 5
              ":Deep\n"                 // 6
              "VARSET Deep 1\n"         // 7
              "RETURN\n");              // 8
  const std::string printed = h.Run(
      "DEBUGFILE 'trace.log'\n"                      // 1
      "# a comment line\n"                           // 2
      "VARSET N 5\n"                                 // 3
      "GOSUB 'Outer'\n"                              // 4
      "IF N >= 10 VARSET Big 'yes'\n"                // 5
      "IF 'abc' @= 'ABC' GOTO 'Nowhere'\n"           // 6
      "IFSET 'abc' = 'ABC' S 'same' 'diff'\n"        // 7
      "INTERPRET 'VARSET C 3'\n"                     // 8
      "VARSET D 1 ; VARSET E 2\n"                    // 9
      "CALL 'sub.zs'\n"                              // 10
      "CALLANDGOSUB 'sub' 'entry'\n"                 // 11
      "GOTO 'Fail'\n"                                // 12
      ":Outer\n"                                     // 13
      "GOSUB 'Inner'\n"                              // 14
      "RETURN\n"                                     // 15
      ":Inner\n"                                     // 16
      "COMPUTE N N * 2\n"                            // 17
      "RETURN\n"                                     // 18
      ":Fail\n"                                      // 19
      "GOTO 'Nowhere'\n");                           // 20

  const std::string expected =
      "\r\n"  // DEBUGFILE itself: only its line end reaches the new file
      "  3:     VARSET N 5  ***N=\"5\"\r\n"
      "  4:     GOSUB 'Outer'\r\n\r\n"
      "    14:    GOSUB 'Inner'\r\n\r\n"
      "      17:    COMPUTE N N * 2  ***N=\"10\"\r\n"
      "      18:    RETURN \r\n\r\n"
      "    15:    RETURN \r\n\r\n"
      "  5:     IF N >= 10 VARSET Big 'yes'  ***True \r\n"
      "   -> 5:     VARSET Big 'yes'  ***BIG=\"yes\"\r\n"
      "  6:     IF 'abc' @= 'ABC' GOTO 'Nowhere'  ***False\r\n"
      "  7:     IFSET 'abc' = 'ABC' S 'same' 'diff'  ***True   ***S=\"same\"\r\n"
      "  8:     INTERPRET 'VARSET C 3'\r\n"
      "   -> 8:     VARSET C 3  ***C=\"3\"\r\n"
      "  9:     VARSET D 1 ; VARSET E 2  ***D=\"1\"\r\n"
      "   -> 9:     VARSET E 2  ***E=\"2\"\r\n"
      // The called script's lines follow the CALL on the same trace line.
      "  10:    CALL 'sub.zs'"
      "    1:     VARSET In 'sub'  ***IN=\"sub\"\r\n"
      "    2:     EXIT \r\n"
      "\r\n"   // end of the called script
      "\r\n"   // end of the CALL line
      "  11:    CALLANDGOSUB 'sub' 'entry'"
      "\r\n"   // the jump to the start label
      "    4:     GOSUB 'Deep'\r\n\r\n"
      "      7:     VARSET Deep 1  ***DEEP=\"1\"\r\n"
      "      8:     RETURN \r\n\r\n"
      "    5:     RETURN \r\n\r\n"  // pops the end marker: the called script ends
      "\r\n"
      "\r\n"
      "  12:    GOTO 'Fail'\r\n\r\n"
      "  20:    GOTO 'Nowhere'"
      "\r\n  Label not found:\r\n    NOWHERE\r\n\r\n";
  EXPECT_EQ(h.ReadFile("trace.log"), expected);
  EXPECT_EQ(ScriptHarness::ErrorBox(printed),
            " Label not found:\n    NOWHERE\n  In script file: main.zs  At line number: 20.\n");
  EXPECT_EQ(ScriptHarness::Variable("BIG"), "yes");
  EXPECT_EQ(ScriptHarness::Variable("DEEP"), "1");
}

struct ControlCase {
  const char* lines;
  const char* expected;  // X after the run
  std::string error;     // the error box, "" for none
};

TEST(Control, JumpsConditionsAndTheirErrors) {
  const std::string noLabel = " Needed a non-empty parameter in command:\n    ";
  const ControlCase cases[] = {
      // Labels in any case; the later of two definitions wins.
      {"GOTO 'loop'\nVARSET X 'skipped'\n:Loop\nVARSET X 'reached'", "reached", ""},
      {"GOTO 'A'\n:A\nVARSET X 1\nEND\n:A\nVARSET X 2", "2", ""},
      {"GOTO 10\nEND\n:10\nVARSET X 'ten'", "ten", ""},
      {"VARSET T 'there'\nGOTO T\nEND\n:There\nVARSET X 'computed'", "computed", ""},
      {"GOTO Loop\n:Loop", "old", ErrorText(noLabel, "GOTO Loop", 2)},
      {"GOTO 'nowhere'", "old", " Label not found:\n    NOWHERE\n  In script file: main.zs  At line number: 2.\n"},
      // Conditions: numeric when both sides are numbers, otherwise texts.
      {"IF 10 > 9 VARSET X 1", "1", ""},
      {"IF '10' > '9' VARSET X 1", "1", ""},
      {"IF 'abc' = 'ABC' VARSET X 1", "1", ""},
      {"IF 'abc' @= 'ABC' VARSET X 1", "old", ""},
      {"IF 2147483647 > -1 VARSET X 1", "1", ""},
      {"VARSET OP '<>'\nIF 1 OP 2 VARSET X 1", "1", ""},
      {"IF 1 = 1", "old", ""},
      {"IF 1 = 2 GOTO 'Missing'", "old", ""},
      {"IF 1 == 1 VARSET X 1", "old", ""},
      {"IF 1 = 1 IF 2 = 2 VARSET X 'both'", "both", ""},
      {"IF 1 = 1 # only a comment", "old", ""},
      {"IF 1", "old", ErrorText(noLabel, "IF 1", 2)},
      {"IF 1 =", "old", ErrorText(" Needed a parameter in command:\n    ", "IF 1 =", 2)},
      {"IFSET 1 = 1 X 'yes' 'no'", "yes", ""},
      {"IFSET 1 = 2 X 'yes' 'no'", "no", ""},
      {"IFSET 1 = 2 X 'yes' ''", "", ""},
      {"IFSET 1 = 1 X 'yes'", "old", ErrorText(" Needed a parameter in command:\n    ", "IFSET 1 = 1 X 'yes'", 2)},
      {"IFSET 1 = 1 'X' 'a' 'b'", "old", ErrorText(" Needed a variable in command:\n    ", "IFSET 1 = 1 'X' 'a' 'b'", 2)},
      // Texts run as commands.
      {"VARSET T 'Target'\nINTERPRET \"GOTO '%T%'\"\nEND\n:Target\nVARSET X 'jumped'", "jumped", ""},
      {"VARSET CMD 'VARSET X 7'\nINTERPRET CMD", "7", ""},
      {"INTERPRET '# nothing'\nVARSET X 'after'", "after", ""},
      {"INTERPRET ''", "old", " Needed a non-empty parameter in command:\n    \n  In script file: main.zs  At line number: 2.\n"},
      {"INTERPRET 'NOSUCH 1'", "old", ErrorText(" Bad script command:\n    ", "NOSUCH 1", 2)},
      // Ending: RETURN outside any GOSUB, EXIT and END with anything after them.
      {"RETURN\nVARSET X 'not run'", "old", ""},
      {"EXIT whatever is here\nVARSET X 'not run'", "old", ""},
      {"END 1 2 3\nVARSET X 'not run'", "old", ""},
      {"GOSUB 'S'\nVARSET X 'back'\nEND\n:S\nRETURN # done", "back", ""},
  };
  ScriptHarness h;
  for (const ControlCase& c : cases) {
    const ScriptOutcome out = RunCase(h, c.lines);
    EXPECT_EQ(out.error, c.error) << c.lines;
    EXPECT_EQ(out.value, c.expected) << c.lines;
  }
}

TEST(Control, GosubNestingLimit) {
  ScriptHarness h;
  // The script's end marker takes one of the 64 entries: 63 GOSUBs nest,
  // the 64th fails, with no detail.
  const std::string printed = h.Run(
      "VARSET D 0\n"
      ":R\n"
      "COMPUTE D D + 1\n"
      "GOSUB 'R'\n");
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), " Too many GOSUBs.  In script file: main.zs  At line number: 4.\n");
  EXPECT_EQ(ScriptHarness::Variable("D"), "64");

  // Returning frees the entries again.
  const std::string loop = h.Run(
      "VARSET D 0\n"
      ":Again\n"
      "GOSUB 'S'\n"
      "IF D < 100 GOTO 'Again'\n"
      "END\n"
      ":S\n"
      "COMPUTE D D + 1\n"
      "RETURN\n");
  EXPECT_EQ(ScriptHarness::ErrorBox(loop), "");
  EXPECT_EQ(ScriptHarness::Variable("D"), "100");
}

TEST(Control, CalledScripts) {
  ScriptHarness h;
  h.WriteFile("lib.zs",
              "VARSET Lib 'ran'\n"
              "EXIT\n"
              ":Helper\n"
              "VARSET Helped 'yes'\n"
              "RETURN\n"
              ":Ender\n"
              "END\n");
  h.WriteFile("bad.zs", "VARSET Y 1\nGOTO 'CallerLabel'\n");
  // EXIT leaves only the called script; text after CALL's parameters runs
  // after it returns; CALLANDGOSUB's RETURN ends the called script.
  std::string printed = h.Run(
      "CALL 'lib' ; VARSET After 'call'\n"
      "CALLANDGOSUB 'lib.zs' 'helper'\n"
      "VARSET X 'continued'\n"
      "CALLANDGOSUB 'lib.zs' 'Ender'\n"
      "VARSET X 'not run'\n");
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  EXPECT_EQ(ScriptHarness::Variable("LIB"), "ran");
  EXPECT_EQ(ScriptHarness::Variable("AFTER"), "call");
  EXPECT_EQ(ScriptHarness::Variable("HELPED"), "yes");
  EXPECT_EQ(ScriptHarness::Variable("X"), "continued");

  // A second RETURN after the called script's end marker must not pop the
  // caller's GOSUB entry (a position in the caller's code) into the called
  // script: it only leaves the called script.
  h.WriteFile("twice.zs", "RETURN ; RETURN\nVARSET Y 'not run'\nVARSET Y 'abcdefghijklmnopqrstuvwxyz'\n");
  printed = h.Run("GOSUB 'S'\nVARSET X 'back'\nEND\n:S\nCALL 'twice'\nRETURN\n");
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  EXPECT_EQ(ScriptHarness::Variable("X"), "back");
  EXPECT_EQ(ScriptHarness::Variable("Y"), "");

  struct ErrorCase {
    const char* script;
    std::string error;
  };
  const ErrorCase errors[] = {
      // The caller's labels are not visible; the box names the called script.
      {"CALL 'bad'\n:CallerLabel\n",
       " Label not found:\n    CALLERLABEL\n  In script file: bad.zs  At line number: 2.\n"},
      {"CALL 'missing.zs'\n", ErrorText(" Error opening script in command:\n    ", "CALL 'missing.zs'", 1)},
      {"CALL ''\n", ErrorText(" Needed a non-empty parameter in command:\n    ", "CALL ''", 1)},
      {"CALLANDGOSUB 'lib'\n", ErrorText(" Needed a non-empty parameter in command:\n    ", "CALLANDGOSUB 'lib'", 1)},
      {"CALLANDGOSUB 'lib' 'nothere'\n",
       // The label is looked for before the first command: the line number is
       // the one after the last loaded line.
       " Label not found:\n    NOTHERE\n  In script file: lib.zs  At line number: 8.\n"},
      // After the call, the rest of the calling line is checked as usual.
      {"CALL 'lib' junk\n", ErrorText(" Bad script command:\n    ", "CALL 'lib' junk", 1)},
  };
  for (const ErrorCase& c : errors) {
    EXPECT_EQ(ScriptHarness::ErrorBox(h.Run(c.script)), c.error) << c.script;
  }
}

// A clock that moves one millisecond each time it is read.
uint32_t g_now = 0;
uint32_t SteppingClock() { return g_now++; }

struct ClockGuard {
  explicit ClockGuard(uint32_t start) {
    g_now = start;
    ZanthSetClockSourceForTesting(SteppingClock);
  }
  ~ClockGuard() { ZanthSetClockSourceForTesting(nullptr); }
};

TEST(Control, DelaysWaitOnTheClock) {
  struct DelayCase {
    uint32_t start;
    const char* command;
    uint32_t atLeast;  // the clock must have reached this
    uint32_t below;    // and must not have gone this far
  };
  const DelayCase cases[] = {
      {1000, "DELAY 100", 1100, 1200},
      {1000, "DELAY 0", 1000, 1010},
      {1000, "DELAY -5", 1000, 1010},
      {2, "DELAY -5", 2, 12},  // a negative delay never waits, even near clock 0
      {0xFFFFFFF0u, "DELAY 100", 0x54, 0x100},  // across the 32-bit wrap
      {1000, "DELAYUNTIL 1500", 1500, 1600},
      {1000, "DELAYUNTIL 900", 1000, 1010},
      {1000, "DELAYUNTIL -1", 1000, 1010},  // long past, not 49 days ahead
      {0xFFFFFF00u, "DELAYUNTIL 100", 100, 200},  // a time just after the wrap
  };
  ScriptHarness h;
  for (const DelayCase& c : cases) {
    ClockGuard clock(c.start);
    const ScriptOutcome out = RunCase(h, c.command);
    EXPECT_EQ(out.error, "") << c.command;
    const uint32_t waited = g_now - c.start;
    EXPECT_GE(waited, c.atLeast - c.start) << c.command << " from " << c.start;
    EXPECT_LT(waited, c.below - c.start) << c.command << " from " << c.start;
  }
  EXPECT_EQ(RunCase(h, "DELAY 'x'").error, ErrorText(" Needed a number in command:\n    ", "DELAY 'x'", 2));
  EXPECT_EQ(RunCase(h, "DELAYUNTIL").error, ErrorText(" Needed a number in command:\n    ", "DELAYUNTIL ", 2));
}

}  // namespace
