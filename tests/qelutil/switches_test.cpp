/*
 * Checks the command-line helpers: reading numeric, flag, text and real switches out of one
 * command-line string and removing them, telling switches apart from paths, numbers and quoted
 * names, splitting off words and file name parts, and rebuilding the command line from argv. The
 * switch getters change the string they are given, so each case starts from a fresh copy and
 * checks what is left. The last test covers the text formatting of counts, durations and frame
 * rates.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "qelutil/switches.h"
#include "qelutil/text_format.h"
#include "qelutil/tool_start.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qel;

TEST(Switches, ReadAndRemove) {
  // Each case gives a command line, the letter asked for, the default, and the expected presence,
  // value and remaining line.
  struct Case {
    const char* line;
    char letter;
    int32_t fallback;
    bool present;
    int32_t value;
    const char* rest;
  };
  // Letters match either case and switches start with '/' or '-'; a switch with no digits or with
  // non-digits such as "/KX" still counts as present, gives the default and is removed; 4294967295
  // keeps its low 32 bits, which is -1; a digit after '-', a path with more slashes, and a quoted
  // word are never switches.
  const Case cases[] = {
      {"in.bmp out /N240000", 'N', 7, true, 240000, "in.bmp out"},
      {"/n-250 in out", 'N', 7, true, -250, "in out"},
      {"-K20 in out", 'k', 7, true, 20, "in out"},
      {"in /K out", 'K', 7, true, 7, "in out"},          // no digits: the default
      {"in out", 'K', 7, false, 7, "in out"},
      {"in /K1 out /K2", 'K', 7, true, 2, "in out"},      // the last one wins, all go
      {"in /KX out", 'K', 7, true, 7, "in out"},
      {"/V4294967295 x", 'V', 0, true, -1, "x"},          // wraps like 32 bits
      {"a /Na b", 'K', 7, false, 7, "a /Na b"},
      {"a -5 b", '5', 7, false, 7, "a -5 b"},             // a number, not a switch
      {"/usr/bin/x y /O", 'U', 7, false, 7, "/usr/bin/x y /O"},  // a path
      {"\"/Scratch 1.bmp\" out", 'S', 7, false, 7, "\"/Scratch 1.bmp\" out"},  // quoted: a name
  };
  for (const Case& c : cases) {
    // The line is copied because a found switch is cut out of it, along with its extra blank.
    std::string line = c.line;
    bool present = false;
    EXPECT_EQ(GetSwitchNum(line, c.letter, c.fallback, &present), c.value) << c.line;
    EXPECT_EQ(present, c.present) << c.line;
    EXPECT_EQ(line, c.rest) << c.line;
  }
}

TEST(Switches, FlagsTextsAndReals) {
  std::string line = "in.flc \"my out.zth\" /O /@*hints.txt /&\"pal file.bmp\" /F12.5";
  // The flag letter is matched case-insensitively, so 'o' finds "/O".
  EXPECT_TRUE(GetSwitch(line, 'o'));
  EXPECT_FALSE(GetSwitch(line, 'G'));
  std::string text;
  // A text switch takes the rest of its word after the letter, here "*hints.txt"; the next one has
  // its quotes removed.
  ASSERT_TRUE(GetSwitchStr(line, '@', &text));
  EXPECT_EQ(text, "*hints.txt");
  ASSERT_TRUE(GetSwitchStr(line, '&', &text));
  EXPECT_EQ(text, "pal file.bmp");
  EXPECT_DOUBLE_EQ(GetSwitchReal(line, 'F', 0, nullptr), 12.5);
  // Every switch has now been cut out, so only the two names are left.
  EXPECT_FALSE(HasLeftoverSwitch(line));
  EXPECT_EQ(GetAndRemoveFirstQuoted(line), "in.flc");
  // What remains after the first word is the quoted name, which RemoveQuotes returns without its
  // quotes.
  EXPECT_EQ(RemoveQuotes(line), "my out.zth");

  // A text switch may carry an absolute path; the whole word is quoted when
  // it held blanks on the real command line.
  line = "a b /@/tmp/h.txt \"/&/tmp/my pal.bmp\" /#2";
  ASSERT_TRUE(GetSwitchStr(line, '@', &text));
  EXPECT_EQ(text, "/tmp/h.txt");
  ASSERT_TRUE(GetSwitchStr(line, '&', &text));
  EXPECT_EQ(text, "/tmp/my pal.bmp");
  bool present = false;
  EXPECT_EQ(GetSwitchNum(line, '#', 0, &present), 2);
  EXPECT_TRUE(present);
  EXPECT_EQ(line, "a b");
}

TEST(Switches, PathRuleAndLeftovers) {
  zthtest::TempDir dir("qel_switch");
  // A word naming an existing entry is never a switch, even "/X"-shaped.
  EXPECT_FALSE(HasLeftoverSwitch(dir.path() + " out.zth"));
  EXPECT_FALSE(HasLeftoverSwitch("/home/user/in.bmp out.zth"));
  EXPECT_FALSE(HasLeftoverSwitch("in -5 out"));
  EXPECT_TRUE(HasLeftoverSwitch("in out /Q"));
  EXPECT_TRUE(HasLeftoverSwitch("in out -x"));
  // A lone '/' and a text switch carrying a path both count as leftovers.
  EXPECT_TRUE(HasLeftoverSwitch("in /"));
  EXPECT_TRUE(HasLeftoverSwitch("in /@/tmp/x"));
  std::string line = "/tmp " + dir.path() + " /O";
  EXPECT_TRUE(GetSwitch(line, 'O'));
  // "/tmp" names an existing folder, so it is not a 'T' switch and stays in the line.
  EXPECT_FALSE(GetSwitch(line, 'T'));  // "/tmp" is a folder
  EXPECT_EQ(line, "/tmp " + dir.path());
}

TEST(Switches, WordsAndNames) {
  std::string line = "  first second  third ";
  EXPECT_EQ(GetAndRemoveFirst(line), "first");
  // Leading blanks are skipped, and the rest keeps its double blank and its trailing blank.
  EXPECT_EQ(line, "second  third ");
  line = "\"a b\" c";
  EXPECT_EQ(GetAndRemoveFirstQuoted(line), "a b");
  EXPECT_EQ(line, "c");
  line = "   ";
  // A line of blanks only has no first word, so the result is empty.
  EXPECT_EQ(GetAndRemoveFirstQuoted(line), "");
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
  EXPECT_EQ(findchar("a/b", '/'), 1);
  EXPECT_EQ(findchar("ab", '/'), -1);

  struct NameCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
  };
  const NameCase names[] = {
      {"a/b.tar.gz", "a/", "b.tar", ".gz"},
      {"/x/y/movie", "/x/y/", "movie", ""},
      {".hidden", "", ".hidden", ""},
      {"dir.d/file", "dir.d/", "file", ""},
      {"OUT.WAV", "", "OUT", ".WAV"},
  };
  for (const NameCase& n : names) {
    const FilePieces p = GetFilePieces(n.path);
    EXPECT_EQ(p.folder, n.folder) << n.path;
    EXPECT_EQ(p.name, n.name) << n.path;
    EXPECT_EQ(p.extension, n.ext) << n.path;
    // HasExtension is true exactly when the expected extension is not empty.
    EXPECT_EQ(HasExtension(n.path), *n.ext != 0) << n.path;
  }
  // The comparison ignores case but needs the whole extension, so ".wave" is not ".wav".
  EXPECT_TRUE(ExtensionIs("OUT.WAV", ".wav"));
  EXPECT_FALSE(ExtensionIs("out.wave", ".wav"));
  // Despite its name, AddBackslash appends '/', does nothing when one is there, and leaves an
  // empty path empty.
  EXPECT_EQ(AddBackslash("a/b"), "a/b/");
  EXPECT_EQ(AddBackslash("a/b/"), "a/b/");
  EXPECT_EQ(AddBackslash(""), "");

  const char* argv[] = {"/usr/bin/ZanthC", "my movie.flc", "out.zth", "/O"};
  // argv[0] is left out, and an argument with a blank is put back in quotes.
  EXPECT_EQ(QelCommandLine(4, argv), "\"my movie.flc\" out.zth /O");
  // The expectation relies on the QelCommandLine call just above, which took the program name from
  // the last part of argv[0].
  EXPECT_EQ(ProgramName(), "ZanthC");
  // No length limit.
  std::string longLine = std::string(1000, 'a') + " /K5";
  // A 1004-character line is parsed in full, and removing " /K5" leaves the 1000 a's.
  EXPECT_EQ(GetSwitchNum(longLine, 'K', 0), 5);
  EXPECT_EQ(longLine.size(), 1000u);
}

TEST(Switches, ToolStartTakesTheStatusOption) {
  const char* argv[] = {"Audiox", "in.wav", "/#0", "out file.wav", "/O"};
  // The "/#0" status option is taken out, and the argument with a blank is quoted again.
  EXPECT_EQ(QelToolStart(5, argv), "in.wav \"out file.wav\" /O");
}

TEST(TextFormat, NumbersTimesRates) {
  EXPECT_EQ(CommaNum(0), "0");
  EXPECT_EQ(CommaNum(999), "999");
  EXPECT_EQ(CommaNum(1000), "1,000");
  EXPECT_EQ(CommaNum(1234567), "1,234,567");
  EXPECT_EQ(CommaNum(-1234), "-1,234");
  // INT64_MIN cannot be negated in 64 bits, yet it still comes out with its full digits.
  EXPECT_EQ(CommaNum(INT64_MIN), "-9,223,372,036,854,775,808");
  EXPECT_EQ(GetElapsedTime(400), "0.4 seconds");
  EXPECT_EQ(GetElapsedTime(12345), "12.3 seconds");
  // From a minute upward the tenths are dropped and the units are written out in words.
  EXPECT_EQ(GetElapsedTime(125000), "2 minutes 5 seconds");
  EXPECT_EQ(GetElapsedTime(3661000), "1 hour 1 minute 1 second");
  EXPECT_EQ(ShortTime(7000), "0:07");
  EXPECT_EQ(ShortTime(3723000), "1:02:03");
  // A positive rate of frames per second becomes 100000 / rate rounded: 100000 / 15 is 6666.67, so
  // 6667.
  EXPECT_EQ(MakeFrameRate(15), 6667);   // 66.67 ms in 10-microsecond units
  EXPECT_EQ(MakeFrameRate(10), 10000);
  // Zero and negative values pass through unchanged.
  EXPECT_EQ(MakeFrameRate(-66), -66);
  EXPECT_EQ(MakeFrameRate(0), 0);
  EXPECT_EQ(MakeFrameRate(200000), 1);  // rounds, never 0
}

}  // namespace
