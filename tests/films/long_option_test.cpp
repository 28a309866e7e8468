// Long options in the shared switch layer: "--name" and "--name=value" taken
// out wherever they stand, before the names are read.

#include <gtest/gtest.h>

#include "qelutil/switches.h"

namespace {

// GetLongOption removes the matched option and its separating space wherever it stands. When a
// name repeats, every copy goes and the last value counts. Only an exact "--name" matches, so
// "--tracks=3" and "-track=3" stay in the line.
TEST(LongOptions, TakenOutWhereverTheyStand) {
  struct Case {
    const char* line;
    const char* name;
    bool present;
    const char* value;
    const char* rest;
  };
  const Case cases[] = {
      {"in.zth out.mkv --track=2", "track", true, "2", "in.zth out.mkv"},
      {"--track=2 in.zth out.mkv", "track", true, "2", "in.zth out.mkv"},
      {"in.zth --no-sound out.mkv", "no-sound", true, "", "in.zth out.mkv"},
      {"in.zth --track=1 out.mkv --track=3", "track", true, "3", "in.zth out.mkv"},
      {"in.zth out.mkv --tracks=3", "track", false, "", "in.zth out.mkv --tracks=3"},
      {"in.zth out.mkv -track=3", "track", false, "", "in.zth out.mkv -track=3"},
      {"\"my film.zth\" out.mkv --quality=80 /O", "quality", true, "80", "\"my film.zth\" out.mkv /O"},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    // The value is compared only in cases where the option is found.
    std::string value = "unset";
    EXPECT_EQ(qel::GetLongOption(line, c.name, &value), c.present) << c.line;
    if (c.present) {
      EXPECT_EQ(value, c.value) << c.line;
    }
    EXPECT_EQ(line, c.rest) << c.line;
  }
}

// Each GetLongOptionNum call also removes its option. "--track=x" is present but not a number, so
// it yields the default 0 with valid false. After the three calls only "a b" is left.
TEST(LongOptions, NumbersAndLeftovers) {
  std::string line = "a b --quality=85 --track=x";
  bool present = false, valid = false;
  EXPECT_EQ(qel::GetLongOptionNum(line, "quality", 70, &present, &valid), 85);
  EXPECT_TRUE(present && valid);
  EXPECT_EQ(qel::GetLongOptionNum(line, "track", 0, &present, &valid), 0);
  EXPECT_TRUE(present);
  EXPECT_FALSE(valid);
  EXPECT_EQ(qel::GetLongOptionNum(line, "missing", 7, &present, &valid), 7);
  EXPECT_FALSE(present);
  EXPECT_EQ(line, "a b");
  // A long option nobody takes is a stray switch.
  EXPECT_TRUE(qel::HasLeftoverSwitch("a b --unknown=1"));
}

}  // namespace
