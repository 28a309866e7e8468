// The comparison of IF/IFSET and the random generator, as plain functions.

#include <gtest/gtest.h>

#include <vector>

#include "player/compare_values.h"
#include "player/random.h"

namespace zanth {
namespace {

struct CompareCase {
  const char* a;
  const char* op;
  const char* b;
  bool expected;
};

TEST(CompareValues, NumbersTextsCaseAndOperators) {
  const CompareCase cases[] = {
      // Numbers compare by value, also when quoted, and as signed 32-bit.
      {"10", ">", "9", true},
      {"-5", "<", "3", true},
      {"2147483647", ">", "-1", true},
      {" 7", "=", "7", true},   // one leading blank is skipped
      {"007", "=", "7", true},
      {"-", "=", "0", true},    // "-" alone is the number 0
      // Otherwise the texts compare; "10" against "9a" is a text comparison.
      {"10", ">", "9a", false},
      {"", "<", "0", true},     // "" is no number and sorts first
      {"abc", "=", "ABC", true},
      {"abc", "@=", "ABC", false},
      {"abc", "@>", "ABC", true},
      {"ab", "<", "abc", true},  // a prefix sorts first
      {"b", ">=", "B", true},
      {"a", "<=", "B", true},
      {"a", "@<=", "B", false},
      {"x", "<>", "y", true},
      {"x", "@<>", "X", true},
      // Bytes above 127 compare unsigned.
      {"\xE9", ">", "z", true},
      // Unknown operators never hold, even where the texts would fit.
      {"1", "==", "1", false},
      {"1", "=<", "1", false},
      {"1", "<>=", "2", false},
      {"1", "", "1", false},
      {"1", "@", "1", false},
      {"1", "EQ", "1", false},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(CompareValues(c.a, c.op, c.b), c.expected)
        << "'" << c.a << "' " << c.op << " '" << c.b << "'";
  }
}

// A seed whose first output is `output`: solves
// seed * 214013 + 2531011 = output << 16 modulo 2^32 (214013 is odd, so it has
// an inverse, found by Newton's iteration).
uint32_t SeedGiving(uint32_t output) {
  uint32_t inverse = 214013u;
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  return ((output << 16) - 2531011u) * inverse;
}

TEST(Random, SeedOneStartsWithFortyOneAndRepeats) {
  RandomSeed(1);
  std::vector<uint32_t> first;
  for (int i = 0; i < 5; ++i) first.push_back(RandomNext());
  EXPECT_EQ(first[0], 41u);
  // The next states follow the same step: state = state * 214013 + 2531011.
  uint32_t state = 1;
  for (uint32_t output : first) {
    state = state * 214013u + 2531011u;
    EXPECT_EQ(output, (state >> 16) & 0x7FFFu);
  }
  RandomSeed(1);
  for (uint32_t output : first) EXPECT_EQ(RandomNext(), output);
}

TEST(Random, RangeScalingAndLimits) {
  // With seed 1 the first output is 41: 41 * 32767 / 32767.
  RandomSeed(1);
  EXPECT_EQ(RandomUpTo(32766), 41);
  RandomSeed(1);
  EXPECT_EQ(RandomUpTo(0), 0);
  RandomSeed(1);
  EXPECT_EQ(RandomUpTo(-5), 0);
  EXPECT_EQ(RandomNext(), 41u) << "a negative maximum must not step the generator";

  struct Case {
    uint32_t output;
    int32_t maximum;
    int32_t expected;
  };
  const Case cases[] = {
      {16383, 1, 0},  // maximum 1 splits the outputs at 16384
      {16384, 1, 1},
      {32767, 1, 1},  // 2 is capped at the maximum
      {0, 1, 0},
      {32767, 32766, 32766},
      {32767, 2147483647, 2147483647},  // the product needs more than 32 bits
      {16384, 2147483647, 1073774593},  // 16384 * 2^31 / 32767, truncated
  };
  for (const Case& c : cases) {
    RandomSeed(SeedGiving(c.output));
    EXPECT_EQ(RandomUpTo(c.maximum), c.expected) << c.output << " of " << c.maximum;
  }
}

}  // namespace
}  // namespace zanth
