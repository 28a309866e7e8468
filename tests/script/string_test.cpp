// The string commands run as scripts against a table of cases.

#include <gtest/gtest.h>

#include <string>

#include "tests/script/script_case.h"

namespace {

// One row of the results table: script lines run after X is set to 'old', and X's expected value
// afterwards. An empty expectation cannot tell a removed X from an empty one, since RunCase reads
// an unset variable as "".
struct StringCase {
  const char* lines;
  std::string expected;  // "" means X was removed
};

TEST(StringCommands, ResultsTable) {
  // The 767-character cap, written out for the STRREPEAT row that asks for 100000 characters. The
  // STRLPADZERO row builds its own 766 zeros plus '1', also 767.
  const std::string longest(767, '*');
  const StringCase cases[] = {
      {"STRLENGTH X ''", "0"},
      {"STRLENGTH X 'abc'", "3"},
      {"STRLENGTH X ' a '", "3"},
      {"STRUCASE X 'aBz1\xE9'", "ABZ1\xE9"},  // ASCII letters only
      {"STRLCASE X 'AbZ1\xC9'", "abz1\xC9"},
      {"STRUCASE X ''", ""},
      {"STRTRIM X '  a b\t '", "a b"},
      {"STRTRIM X '   '", ""},
      // Padding; a text of width or more characters is kept.
      {"STRLPAD X 5 'ab'", "   ab"},
      {"STRLPADZERO X 5 '42'", "00042"},
      {"STRRPAD X 5 'ab'", "ab   "},
      {"STRLPAD X 2 'abc'", "abc"},
      {"STRLPADZERO X 2 'abc'", "abc"},
      {"STRRPAD X 2 'abc'", "abc"},
      {"STRLPAD X -3 'ab'", "ab"},
      {"STRRPAD X 3 ''", "   "},
      {"STRLPADZERO X 2000000000 '1'", std::string(766, '0') + "1"},  // capped at 767
      // Pieces: positions count from 1; start 0 is 1; beyond the end is empty.
      {"STRPIECE X 2 3 'abcdef'", "bcd"},
      {"STRPIECE X 5 10 'abcdef'", "ef"},
      {"STRPIECE X 7 1 'abcdef'", ""},
      {"STRPIECE X 0 2 'abcdef'", "ab"},
      {"STRPIECE X 1 0 'abcdef'", ""},
      {"STRPIECE X -1 2 'abcdef'", ""},
      {"STRPIECE X 2 -1 'abcdef'", ""},
      {"STRPIECE X 2 2147483647 'abcdef'", "bcdef"},
      {"STRPIECE X -2147483648 3 'abcdef'", ""},
      // Repeats: a number names a character code, anything else its first character.
      {"STRREPEAT X '*' 3", "***"},
      {"STRREPEAT X 65 2", "AA"},
      {"STRREPEAT X 321 1", "A"},  // the lowest byte of the number
      {"STRREPEAT X 'xyz' 2", "xx"},
      {"STRREPEAT X 0 3", ""},
      {"STRREPEAT X '*' 0", ""},
      {"STRREPEAT X '*' -4", ""},
      {"STRREPEAT X '*' 100000", longest},  // capped at 767
      // Find: 1-based, 0 when absent; ignore case is the lowest byte of a number.
      {"STRFIND X 0 'B' 'abc'", "0"},
      {"STRFIND X 1 'B' 'abc'", "2"},
      {"STRFIND X 256 'B' 'abc'", "0"},
      {"STRFIND X -1 'C' 'abcabc'", "3"},
      {"STRFIND X 0 'cd' 'abcd'", "3"},
      {"STRFIND X 0 '' 'abc'", "1"},
      {"STRFIND X 0 'abcd' 'abc'", "0"},
      {"STRADDBACKSLASH X 'c:'", "c:"},
      {"STRADDBACKSLASH X ' c:\\games '", "c:\\games\\"},
      {"STRADDBACKSLASH X 'dir\\'", "dir\\"},
      {"STRADDBACKSLASH X '  '", ""},
      {"STRISNUMERIC X '-12'", "1"},
      {"STRISNUMERIC X '1.5'", "0"},
      {"STRISNUMERIC X ''", "0"},
      {"STRISNUMERIC X '-'", "1"},
      {"STRISNUMERIC X ' 5'", "1"},
      {"STRISNUMERIC X '  5'", "0"},
      {"STRISNUMERIC X '12a'", "0"},
      {"VARSET N 42\nSTRISNUMERIC X N", "1"},
      // Labels of the running script only, in any case.
      {"STRISLABEL X 'here'\n:Here", "1"},
      {"STRISLABEL X 'There'\n:Here", "0"},
  };
  // One harness serves every row. Each RunCase first sets X to 'old', so a command that leaves X
  // untouched shows "old" and fails instead of passing on an earlier row's value.
  ScriptHarness h;
  for (const StringCase& c : cases) {
    const ScriptOutcome out = RunCase(h, c.lines);
    // Every row must run without an error box. The failing lines are streamed with the message so
    // the row can be found.
    EXPECT_EQ(out.error, "") << c.lines;
    EXPECT_EQ(out.value, c.expected) << c.lines;
  }
}

// Each STRFIRST moves the list variable's first piece, up to any delimiter character, into the
// first variable and leaves the rest in the list. 'red,green;blue' gives red then green;blue, then
// green and blue, then blue and nothing.
TEST(StringCommands, FirstWalksThroughAList) {
  ScriptHarness h;
  const std::string printed = h.Run(
      "VARSET L 'red,green;blue'\n"
      "STRFIRST C1 L ',;'\n"
      "VARSET L1 L\n"
      "STRFIRST C2 L ',;'\n"
      "VARSET L2 L\n"
      "STRFIRST C3 L ',;'\n"
      "VARSET S 'a,b'\n"
      "STRFIRST S S ','\n"
      "VARSET E ',x'\n"
      "STRFIRST Empty E ','\n"
      "VARSET N 'a,b'\n"
      "STRFIRST NoDelims N ''\n");
  // No command here may fail, including the empty-delimiter and leading-delimiter ones.
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  EXPECT_EQ(ScriptHarness::Variable("C1"), "red");
  EXPECT_EQ(ScriptHarness::Variable("L1"), "green;blue");
  EXPECT_EQ(ScriptHarness::Variable("C2"), "green");
  EXPECT_EQ(ScriptHarness::Variable("L2"), "blue");
  EXPECT_EQ(ScriptHarness::Variable("C3"), "blue");
  EXPECT_EQ(ScriptHarness::Variable("L"), "");  // walked to its end: removed
  EXPECT_EQ(ScriptHarness::Variable("S"), "a");  // same variable: the first piece wins
  // E was ',x': the piece before the leading comma is empty, so EMPTY ends empty (or removed) and
  // E keeps x.
  EXPECT_EQ(ScriptHarness::Variable("EMPTY"), "");
  EXPECT_EQ(ScriptHarness::Variable("E"), "x");
  // With no delimiter characters the whole list is the first piece, so NODELIMS gets 'a,b' and N
  // is left empty.
  EXPECT_EQ(ScriptHarness::Variable("NODELIMS"), "a,b");
  EXPECT_EQ(ScriptHarness::Variable("N"), "");
}

TEST(StringCommands, ParameterErrors) {
  struct ErrorCase {
    const char* command;
    const char* message;
  };
  // The four messages cover a quoted text where a variable name goes, a missing last parameter, a
  // text where a number goes, and an empty repeat character.
  const ErrorCase cases[] = {
      {"STRLENGTH 'X' 'abc'", " Needed a variable in command:\n    "},
      {"STRLENGTH X", " Needed a parameter in command:\n    "},
      {"STRUCASE X", " Needed a parameter in command:\n    "},
      {"STRLPAD X 'a' 'b'", " Needed a number in command:\n    "},
      {"STRRPAD X 5", " Needed a parameter in command:\n    "},
      {"STRPIECE X 1 'a' 'abc'", " Needed a number in command:\n    "},
      {"STRREPEAT X '' 3", " Needed a non-empty parameter in command:\n    "},
      {"STRREPEAT X '*'", " Needed a number in command:\n    "},
      {"STRFIND X 'yes' 'a' 'b'", " Needed a number in command:\n    "},
      {"STRFIND X 0 'a'", " Needed a parameter in command:\n    "},
      {"STRFIRST X 'L' ','", " Needed a variable in command:\n    "},
      {"STRFIRST X L", " Needed a parameter in command:\n    "},
      {"STRISLABEL X", " Needed a parameter in command:\n    "},
  };
  ScriptHarness h;
  for (const ErrorCase& c : cases) {
    const ScriptOutcome out = RunCase(h, c.command);
    EXPECT_EQ(out.error, ErrorText(c.message, c.command, 2)) << c.command;
    EXPECT_EQ(out.value, "old") << c.command;
  }
}

}  // namespace
