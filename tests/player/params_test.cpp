// NextParam, variable substitution and the number rules.

#include <gtest/gtest.h>

#include "player/interpreter.h"
#include "player/params.h"
#include "player/script_abort.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {
namespace {

// N holds a number with one leading blank. W holds a blank inside its value. X holds a reference
// to S, so expanding X needs a second round.
class ParamsTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("ZANTH_HEADLESS", "1", 1);
    ResetVariables();
    SetVariable("S", "12");
    SetVariable("N", " 42");
    SetVariable("W", "hello world");
    SetVariable("X", "%S%!");
  }
};

// text is loaded into ParamText before the call and resolve is passed to NextParam. kind and out
// are the expected token, and rest is what ParamText holds once the token has been consumed.
struct TokenCase {
  const char* text;
  int resolve;
  ParamKind kind;
  const char* out;
  const char* rest;
};

TEST_F(ParamsTest, NextParamTokens) {
  // Some of the less obvious cases: with resolve 0, "abc.txt" yields the word "abc". With resolve
  // 1, the same abc is looked up as an unset variable and gives "". "'%%S%'" gives "%12". "'a %S
  // %'" is left as it is, because the blank splits the reference.
  const TokenCase cases[] = {
      {"  , 'Score: %S% points' rest", 1, PARAM_STRING, "Score: 12 points", "rest"},
      {"\"it's\",x", 1, PARAM_STRING, "it's", "x"},
      {"'unclosed", 1, PARAM_STRING, "unclosed", ""},
      {"'a %S %'", 1, PARAM_STRING, "a %S %", ""},
      {"-7 x", 1, PARAM_NUMBER, "-7", "x"},
      {"-x", 1, PARAM_OPERATOR, "-", "x"},
      {"- 5", 1, PARAM_OPERATOR, "-", "5"},
      {"N", 1, PARAM_NUMBER, " 42", ""},
      {"W", 1, PARAM_STRING, "hello world", ""},
      {"unset", 1, PARAM_STRING, "", ""},
      {"abc.txt", 0, PARAM_WORD, "abc", ".txt"},
      {"abc.txt", 1, PARAM_STRING, "", ".txt"},
      {"12a", 1, PARAM_STRING, "12a", ""},
      {".", 1, PARAM_STRING, "", "."},
      {"<>= 3", 1, PARAM_COMPARE, "<>=", "3"},
      {"@= 3", 1, PARAM_COMPARE, "@=", "3"},
      {"@x", 1, PARAM_STRING, "", "@x"},
      {"* 2", 1, PARAM_OPERATOR, "*", "2"},
      {"%", 1, PARAM_OPERATOR, "%", ""},
      {" ,, ", 1, PARAM_NONE, "", ""},
      {"'' next", 1, PARAM_STRING, "", "next"},
      {"'%X%'", 1, PARAM_STRING, "12!", ""},
      {"'%%S%'", 1, PARAM_STRING, "%12", ""},
      // A reference lies within one blank-free token; a double-quote
      // character in the text does not join tokens.
      {"'\"%S %\"'", 1, PARAM_STRING, "\"%S %\"", ""},
      {"'say \"%S%\" now'", 1, PARAM_STRING, "say \"12\" now", ""},
  };
  // NextParam consumes ParamText in place, so each case sets it afresh.
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.text);
    Interp().ParamText = c.text;
    std::string out;
    EXPECT_EQ(NextParam(out, c.resolve), c.kind);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(Interp().ParamText, c.rest);
  }
}

// Rules taken from the cases: one leading blank is allowed in a number but two are not, and a lone
// "-" counts as 0. TextToNumber still returns the leading digits of text that is not a number,
// such as 12 for "12a". Overflow wraps modulo 2^32: 2147483648 becomes INT32_MIN and 4294967297
// becomes 1.
TEST_F(ParamsTest, NumberRules) {
  const struct {
    const char* text;
    bool isNumber;
    int32_t value;
  } cases[] = {
      {"-7", true, -7},      {" 42", true, 42},   {"4 2", false, 4},      {"12a", false, 12},
      {"", false, 0},        {"-", true, 0},      {"  5", false, 5},      {"2147483648", true, INT32_MIN},
      {"4294967297", true, 1}, {"+3", false, 3},  {"--1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsNumberText(c.text), c.isNumber);
    EXPECT_EQ(TextToNumber(c.text), c.value);
  }
}

// A expands to text that contains %A% again, so expansion can never finish. NextParam throws
// ScriptAbort and prints the message together with CurrentLine to stderr.
TEST_F(ParamsTest, SelfReferenceStopsWithAnError) {
  SetVariable("A", "x%A%");
  Interp().ParamText = "'%A%'";
  Interp().CurrentLine = "VARSET B '%A%'";
  std::string out;
  testing::internal::CaptureStderr();
  EXPECT_THROW(NextParam(out, 1), ScriptAbort);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Variable references do not end in command:\n    VARSET B '%A%'\n"), std::string::npos);
}

// Three expansions of 3000 bytes plus the blank and the comma give 9002. Lookup ignores the case
// of the name.
TEST_F(ParamsTest, LongValuesExpandInFull) {
  SetVariable("LONG", std::string(3000, 'l'));
  Interp().ParamText = "'%LONG% %Long%,%long%'";
  std::string out;
  EXPECT_EQ(NextParam(out, 1), PARAM_STRING);
  EXPECT_EQ(out.size(), 9002u);
}

// Each entry uses its name length plus value length plus 2 bytes. 3 + (kVariableStoreBytes - 5) +
// 2 fills the store exactly, so any new name or any growth is dropped without an error.
TEST_F(ParamsTest, FullStoreDropsNewVariablesSilently) {
  ResetVariables();
  const std::string big(kVariableStoreBytes - 3 - 2, 'v');  // name "BIG" + 2 separator bytes
  SetVariable("BIG", big);
  EXPECT_EQ(VariableBytesInUse(), kVariableStoreBytes);
  SetVariable("C", "1");
  EXPECT_EQ(GetVariable("C"), "");
  SetVariable("BIG", big + "x");  // growth past the limit is ignored
  EXPECT_EQ(GetVariable("BIG"), big);
  // Setting a variable to "" removes it and frees its bytes, which brings the count back to 0 and
  // lets C fit.
  SetVariable("BIG", "");
  EXPECT_EQ(VariableBytesInUse(), 0u);
  SetVariable("C", "1");
  EXPECT_EQ(GetVariable("c"), "1");
}

}  // namespace
}  // namespace zanth
