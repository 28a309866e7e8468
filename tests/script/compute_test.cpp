// COMPUTE, COMPUTEABS, COMPUTESQRT, RANDOM and RANDOMIZE run as scripts.

#include <gtest/gtest.h>

#include "tests/script/script_case.h"

namespace {

// A script and the value its variable X must hold afterwards, as text.
struct ValueCase {
  const char* lines;
  const char* expected;
};

// The cases cover the separators COMPUTE accepts, operands and operators taken from variables,
// signed 32-bit wrapping and the square root rounded to the nearest integer: the square root of 3
// is 1.73, giving 2, and 2147483647 gives 46340.95, so 46341.
TEST(Compute, ResultsOfEveryOperatorAndForm) {
  const ValueCase cases[] = {
      // The four ways of writing 10 - 3.
      {"COMPUTE X 10 - 3", "7"},
      {"COMPUTE X = 10 -3", "7"},
      {"COMPUTE X, 10, -, 3", "7"},
      {"COMPUTE X 10 + -3", "7"},
      // Operands and the operator from variables; "-7" in the operator place.
      {"VARSET A 6\nVARSET B 7\nCOMPUTE X A * B", "42"},
      {"VARSET A 6\nVARSET B 7\nVARSET OP '*'\nCOMPUTE X A OP B", "42"},
      {"VARSET M -7\nCOMPUTE X 10 M", "3"},
      {"VARSET X 4\nCOMPUTE X X + 1", "5"},
      // Division truncates toward zero; a remainder has the sign of a.
      {"COMPUTE X 7 / 2", "3"},
      {"COMPUTE X -7 / 2", "-3"},
      {"COMPUTE X -7 % 2", "-1"},
      {"COMPUTE X 7 % -2", "1"},
      // By zero: 0, no error.
      {"COMPUTE X 5 / 0", "0"},
      {"COMPUTE X 5 % 0", "0"},
      // Wrapping, including the one quotient that does not fit.
      {"COMPUTE X 2147483647 + 1", "-2147483648"},
      {"COMPUTE X -2147483648 - 1", "2147483647"},
      {"COMPUTE X 65536 * 65537", "65536"},
      {"COMPUTE X -2147483648 / -1", "-2147483648"},
      {"COMPUTE X -2147483648 % -1", "0"},
      {"COMPUTE X 99999999999 + 0", "1215752191"},  // the number text itself wraps
      {"COMPUTE X 12 & 10", "8"},
      {"COMPUTE X 12 | 3", "15"},
      {"COMPUTE X 12 ^ 10", "6"},
      {"COMPUTEABS X -5", "5"},
      {"COMPUTEABS X 5", "5"},
      {"COMPUTEABS X -2147483648", "-2147483648"},
      {"COMPUTESQRT X 2", "1"},
      {"COMPUTESQRT X 3", "2"},
      {"COMPUTESQRT X 6", "2"},
      {"COMPUTESQRT X 7", "3"},
      {"COMPUTESQRT X 8", "3"},
      {"COMPUTESQRT X 0", "0"},
      {"COMPUTESQRT X 2147483647", "46341"},
      {"COMPUTESQRT X -4", "0"},
  };
  // One harness runs every case, so each RunCase must start from a clean state.
  ScriptHarness h;
  for (const ValueCase& c : cases) {
    const ScriptOutcome out = RunCase(h, c.lines);
    EXPECT_EQ(out.error, "") << c.lines;
    EXPECT_EQ(out.value, c.expected) << c.lines;
  }
}

TEST(Compute, ParameterErrors) {
  struct ErrorCase {
    const char* command;
    const char* message;
  };
  const ErrorCase cases[] = {
      {"COMPUTE X 'abc' + 1", " Error in compute command:\n    "},
      {"COMPUTE X + 1", " Error in compute command:\n    "},
      {"COMPUTE X", " Error in compute command:\n    "},
      {"COMPUTE X 1 + 'abc'", " Needed a number in command:\n    "},
      {"COMPUTE X = 'a' + 1", " Needed a number in command:\n    "},
      {"COMPUTE X 1 <", " Needed a number in command:\n    "},
      {"COMPUTE X 1 < 2", " Unknown operator in command:\n    "},
      {"COMPUTE X 1 'x' 2", " Unknown operator in command:\n    "},
      {"COMPUTE X 1", " Needed a parameter in command:\n    "},
      {"COMPUTE 'X' 1 + 1", " Needed a variable in command:\n    "},
      {"COMPUTEABS X 'a'", " Needed a number in command:\n    "},
      {"COMPUTESQRT 'X' 5", " Needed a variable in command:\n    "},
      {"COMPUTE X X + 1", " Error in compute command:\n    "},  // "old" is no number
      {"RANDOM X", " Needed a number in command:\n    "},
      {"RANDOMIZE 'seed'", " Needed a number in command:\n    "},
  };
  // RunCase gives X the value "old" before the command, so after any error X must still read
  // "old".
  ScriptHarness h;
  for (const ErrorCase& c : cases) {
    const ScriptOutcome out = RunCase(h, c.command);
    EXPECT_EQ(out.error, ErrorText(c.message, c.command, 2)) << c.command;
    EXPECT_EQ(out.value, "old") << c.command;
  }
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange) {
  ScriptHarness h;
  // Seed 1 gives 41 as the first output, and a range of 32766 leaves it unscaled; reseeding must
  // repeat the same draws, and 200 draws up to 9 must all fall in 0 to 9.
  const std::string printed = h.Run(
      "RANDOMIZE 1\n"
      "RANDOM First 32766\n"
      "RANDOM A 1000\nRANDOM B 1000\n"
      "RANDOMIZE 1\n"
      "RANDOM Again 32766\n"
      "RANDOM C 1000\nRANDOM D 1000\n"
      "RANDOM Zero 0\n"
      "VARSET N 0\n"
      ":Loop\n"
      "RANDOM R 9\n"
      "IF R < 0 GOTO 'Bad'\n"
      "IF R > 9 GOTO 'Bad'\n"
      "COMPUTE N N + 1\n"
      "IF N < 200 GOTO 'Loop'\n"
      "END\n"
      ":Bad\n"
      "VARSET Out R\n");
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  // Variable names are read back in upper case, whatever case the script wrote.
  EXPECT_EQ(ScriptHarness::Variable("FIRST"), "41");
  EXPECT_EQ(ScriptHarness::Variable("AGAIN"), "41");
  EXPECT_EQ(ScriptHarness::Variable("A"), ScriptHarness::Variable("C"));
  EXPECT_EQ(ScriptHarness::Variable("B"), ScriptHarness::Variable("D"));
  EXPECT_EQ(ScriptHarness::Variable("ZERO"), "0");
  EXPECT_EQ(ScriptHarness::Variable("N"), "200");
  // OUT is only set on the Bad path, so staying empty shows that no draw fell outside 0 to 9.
  EXPECT_EQ(ScriptHarness::Variable("OUT"), "");
}

}  // namespace
