// Pictox as a user runs it: conversions between Zanther, flic, GIF, BMP
// series, PNG and AVI that keep every pixel, true colour output, refusals,
// and no output left behind by a failed run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "tests/support/rgb_frames.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_fixture.h"

namespace {

using zthtest::ProgramResult;
using zthtest::ReadBytes;
using zthtest::RunProgram;
using zthtest::WriteWholeFile;

// Captures the name part of the run's summary; regex_match needs all of standard output to be one
// such line, so any extra output fails the match. For example, "Created a.flc in 0.02 seconds.\n"
// gives m[1] == "a.flc".
const std::regex kCreated(R"(Created (.*) in [0-9.]+ seconds\.\n)");

// Each test gets its own folder holding a 32x16 five-frame film, and source_ holds that film's
// frames read back as RGB, the reference every conversion is compared with.
class PictoxRun : public testing::Test {
 protected:
  void SetUp() override {
    WriteWholeFile(dir_.File("film.zth"), toolstest::MovieBytes(32, 16, 5, 100));
    source_ = zthtest::ReadTrueColourFrames(dir_.File("film.zth"));
    // Asserted here so that a film that does not read back as five frames stops the test before
    // any comparison that assumes five.
    ASSERT_EQ(source_.rgb.size(), 5u);
  }
  // Runs in dir_, so the relative names in args resolve there; no extra environment and no
  // standard input.
  ProgramResult Pictox(std::vector<std::string> args) {
    return RunProgram(PICTOX_PATH, args, {}, "", dir_.path());
  }
  zthtest::TempDir dir_;
  zthtest::Frames source_;
};

// The first six steps form a chain: each reads the previous step's output (a.flc, b.gif, the c
// series, d.png, e.avi). A loss in any link therefore shows in that step and in every later one,
// since all are compared with source_.
TEST_F(PictoxRun, ConversionsKeepEveryPixel) {
  struct Step {
    std::vector<std::string> args;
    std::string created;  // the name in the summary
    // A series is read back through a pattern plus a frame range, while created names only its
    // first file.
    std::string readBack; // what to read (the first file of a series)
    std::string kind;
    // The expected bit depth: 8 for paletted output, 24 where /Z asks for true colour.
    int depth;
  } steps[] = {
      {{"film.zth", "a.flc"}, "a.flc", "a.flc", "FLC", 8},
      {{"a.flc", "b.gif"}, "b.gif", "b.gif", "GIF", 8},
      {{"b.gif", "c.bmp"}, "c0001.bmp", "c????.bmp*1-5", "Series", 8},
      {{"\"c????.bmp*1-5\"", "d.png"}, "d.png", "d.png", "PNG", 8},
      {{"d.png", "e.avi"}, "e.avi", "e.avi", "AVI", 8},
      {{"e.avi", "f"}, "f.flc", "f.flc", "FLC", 8},            // no extension: a flic
      {{"film.zth", "p.pcx"}, "p0001.pcx", "p????.pcx*1-5", "Series", 8},
      {{"film.zth", "q.tga"}, "q0001.tga", "q????.tga*1-5", "Series", 8},
      {{"film.zth", "r.tif"}, "r0001.tif", "r????.tif*1-5", "Series", 8},
      {{"film.zth", "t.bmp", "/Z"}, "t0001.bmp", "t????.bmp*1-5", "Series", 24},
      {{"film.zth", "u.bmp", "/P2", "/Z"}, "u0001.bmp", "u????.bmp*1-5", "Series", 24},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.args[0] + " -> " + s.args[1]);
    const ProgramResult r = Pictox(s.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m, kCreated)) << r.out;
    // A series is named by its first and last file and the count.
    std::string last = s.created;
    // For example, "c0001.bmp" becomes "c0005.bmp", so the summary must read "c0001.bmp to
    // c0005.bmp (5 files)".
    if (s.kind == "Series") last.replace(last.find("0001"), 4, "0005");
    EXPECT_EQ(m[1].str(), s.kind == "Series" ? s.created + " to " + last + " (5 files)" : s.created);
    const zthtest::Frames back = zthtest::ReadTrueColourFrames(dir_.File(s.readBack));
    // For a series, depth is checked on its first file read alone rather than on the pattern read
    // back.
    if (s.kind == "Series") {
      const zthtest::Frames first = zthtest::ReadTrueColourFrames(dir_.File(s.created));
      EXPECT_EQ(first.depth, s.depth);
    } else {
      EXPECT_EQ(back.depth, s.depth);
    }
    EXPECT_EQ(back.kindName, s.kind);
    EXPECT_EQ(back.width, 32);
    EXPECT_EQ(back.height, 16);
    // Asserted so the frame loop below never indexes past the end of source_.
    ASSERT_EQ(back.rgb.size(), source_.rgb.size());
    for (size_t i = 0; i < back.rgb.size(); ++i) EXPECT_EQ(back.rgb[i], source_.rgb[i]) << "frame " << i;
  }
  // /Z with /P2 behaves as /Z alone.
  for (int i = 1; i <= 5; ++i) {
    // For i == 1 this gives "0001.bmp"; the fixed "000" prefix holds only while there are fewer
    // than ten files.
    const std::string n = "000" + std::to_string(i) + ".bmp";
    EXPECT_EQ(ReadBytes(dir_.File("t" + n)), ReadBytes(dir_.File("u" + n))) << n;
  }
}

TEST_F(PictoxRun, RefusalsLeaveEverythingAsItWas) {
  ASSERT_EQ(Pictox({"film.zth", "a.gif"}).exitCode, 0);
  const std::vector<uint8_t> gif = ReadBytes(dir_.File("a.gif"));
  const std::vector<uint8_t> film = ReadBytes(dir_.File("film.zth"));
  // Only the start of the message, so every duplicate-name case matches whatever name follows.
  const std::string dup = "Pictox: The output file '";
  struct Case {
    std::vector<std::string> args;
    std::string errorText;  // a line of standard error
  } cases[] = {
      {{"a.gif", "a.gif"}, dup},                               // the output names the input
      {{"a.gif", dir_.path() + "/A.GIF"}, dup},                 // another spelling of it
      {{dir_.path() + "\\A.GIF", "a.gif", "/O"}, dup},          // the reader's resolved name
      {{"film.zth", "film.zth", "/O"}, dup},
      {{"film.zth", "a.gif"}, "Pictox: 'a.gif' already exists; use /O to overwrite it."},
      {{"missing.flc", "new.gif"}, "Pictox: Error reading missing.flc: cannot open the file (No such file or directory)."},
      // A missing output folder is told one way, whatever the output's format.
      {{"film.zth", "nodir/out.gif"}, "Pictox: Error creating the output file. 'nodir/out.gif': No such file or directory"},
      {{"film.zth", "nodir/out.png"}, "Pictox: Error creating the output file. 'nodir/out.png': No such file or directory"},
      {{"film.zth", "nodir/out.bmp"}, "Pictox: Error creating the output file. 'nodir/out.bmp': No such file or directory"},
      {{"film.zth", "nodir/out.flc"}, "Pictox: Error creating the output file. 'nodir/out.flc': No such file or directory"},
      {{"film.zth", "nodir/out.avi"}, "Pictox: Error creating the output file. 'nodir/out.avi': No such file or directory"},
      {{"film.zth", "new.gif", "/P7"}, "Syntax:  Pictox"},
      {{"film.zth", "new.gif", "/K"}, "Syntax:  Pictox"},
      {{"film.zth"}, "Syntax:  Pictox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const ProgramResult r = Pictox(c.args);
    EXPECT_EQ(r.exitCode, 1);
    // The text is searched after a newline, so it must begin a line of standard error that is not
    // the first one.
    EXPECT_NE(r.err.find("\n" + c.errorText), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Created"), std::string::npos);
  }
  EXPECT_EQ(ReadBytes(dir_.File("a.gif")), gif);
  EXPECT_EQ(ReadBytes(dir_.File("film.zth")), film);
  // An exact listing, so a partial output or a leftover temporary file fails the test.
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"a.gif", "film.zth"}));
}

// Part of a film to a picture series: the summary names the files written.
TEST_F(PictoxRun, SeriesSummaryNamesTheFilesWritten) {
  WriteWholeFile(dir_.File("long.zth"), toolstest::MovieBytes(16, 8, 12, 100));
  std::filesystem::create_directory(dir_.File("conv"));
  const ProgramResult r = Pictox({"long.zth", "conv/fr.bmp", "/S10", "/E12"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, kCreated)) << r.out;
  // Going by the expected names, /S10 and /E12 select frames 10 to 12, numbering restarts at 0001,
  // and the folder given in the output name is kept.
  EXPECT_EQ(m[1].str(), "conv/fr0001.bmp to conv/fr0003.bmp (3 files)");
  std::vector<std::string> files;
  // directory_iterator gives no set order, hence the sort before comparing.
  for (const auto& e : std::filesystem::directory_iterator(dir_.File("conv"))) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"fr0001.bmp", "fr0002.bmp", "fr0003.bmp"}));
}

TEST_F(PictoxRun, AFailedWriteLeavesNoOutput) {
  // A bigger film, so that every output outgrows 2 KiB.
  WriteWholeFile(dir_.File("big.zth"), toolstest::MovieBytes(256, 128, 12, 100));
  for (const char* output : {"big.flc", "big.avi", "big.bmp"}) {
    SCOPED_TRACE(output);
    // This run is not started in dir_, so both paths are absolute; the 2 is the size limit in KiB.
    const ProgramResult r = zthtest::RunWithFileSizeLimit(PICTOX_PATH, {dir_.File("big.zth"), dir_.File(output)}, 2);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Pictox: Error writing to disk - probably out of disk space."), std::string::npos) << r.err;
    // Checked after each format: once the write fails, only the two films may remain.
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"big.zth", "film.zth"}));
  }
}

TEST_F(PictoxRun, UsageTexts) {
  const ProgramResult help = Pictox({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // rfind with position 0 is a prefix test: the help must begin with the syntax line.
  EXPECT_EQ(help.out.rfind("Syntax:  Pictox <Input Graphics File> <Output Graphics File> [/Switches]\n", 0), 0u);
  EXPECT_NE(help.out.find("\nSwitches:\n/Z  - True color processing - (output true color files).\n"), std::string::npos);
  EXPECT_NE(help.out.find("\n/&filename - Specifies a file to get the palette from.\n"), std::string::npos);
  EXPECT_EQ(help.err, "");
  // A usage error: the whole usage on standard error, after the banner.
  const ProgramResult bare = Pictox({});
  EXPECT_EQ(bare.exitCode, 1);
  EXPECT_EQ(bare.out, "");
  // The whole help text must appear on standard error after a newline, that is, after at least one
  // earlier line.
  EXPECT_NE(bare.err.find("\n" + help.out), std::string::npos) << bare.err;
}

}  // namespace
