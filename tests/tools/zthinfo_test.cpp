// zthinfo as a user runs it: full reports for a Zanther file with a ring
// frame and a track, a BMP, a WAV and a directory, the date in a fixed time
// zone, the JSON form, and the error.

#include <gtest/gtest.h>

#include <filesystem>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_fixture.h"

namespace {

using toolstest::SetModified;
using toolstest::UtcTime;
using zthtest::ProgramResult;
using zthtest::RunProgram;
using zthtest::WriteWholeFile;

// TZ is the only variable passed. The default UTC0 pins the "Last modified" lines to UTC, so the
// dates set with SetModified print as written.
ProgramResult Info(const std::vector<std::string>& args, const char* tz = "UTC0") {
  return RunProgram(ZTHINFO_PATH, args, {std::string("TZ=") + tz});
}

// These decoder figures cannot be worked out by the test itself, so they are read back through
// ZanthOpen and put into the expected reports.
struct ZanthStats {
  uint32_t largest = 0, peakBytes = 0, peakFrame = 0;
};

ZanthStats StatsOf(const std::string& path) {
  ZanthStats s;
  // The handle owns the opened film. When ZanthOpen returns null, all three figures stay 0.
  if (const ZanthHandle z{ZanthOpen(path.c_str(), 0)}) s = {z->largestFrame, z->peakSecondBytes, z->peakSecondFrame};
  return s;
}

TEST(Zthinfo, ZantherFileWithRingFrameAndTrack) {
  zthtest::TempDir dir;
  const std::string path = dir.File("ring.zth");
  // 12 frames of 100 ms, a ring frame, one 22050 Hz 16-bit stereo raw track.
  const uint32_t track = (1u << 30) | (1u << 29) | (1u << 28) | 22050;
  // 8820 sound bytes per frame is 22050 Hz × 2 bytes × 2 channels × 0.1 s, one 100 ms frame's
  // worth.
  const std::vector<uint8_t> bytes = toolstest::MovieBytes(32, 16, 12, 100, true, track, 8820);
  WriteWholeFile(path, bytes);
  // 12:05 UTC, printed under UTC0 as "3/4/2026 at 12:05 pm".
  SetModified(path, UtcTime(2026, 3, 4, 12, 5));
  const ZanthStats stats = StatsOf(path);
  ASSERT_GT(stats.largest, 8820u);  // each frame carries its sound chunk
  // At 10 frames per second, 12 frames last 1.2 s, so the data rate is size*10/12 bytes per
  // second. For example, 120000 bytes give 100000. The frame size is size/12 in integer division.
  const uint64_t size = bytes.size();
  const std::string expected = "  Information on " + path + " (Zanther file):\n"
      "    Width: 32\n    Height: 16\n    Frames: 12\n    Color depth: 8\n"
      "    Frames per second: 10.0\n    Milliseconds per frame: 100.0\n"
      "    Total size: " + std::to_string(size) + "\n"
      "    Average data rate: " + std::to_string(size * 10 / 12) + "\n"
      "    Average frame size: " + std::to_string(size / 12) + "\n"
      "    Largest frame size: " + std::to_string(stats.largest) + "\n"
      "    Highest one second data rate: " + std::to_string(stats.peakBytes) + "\n"
      "    Highest one second data rate start frame: " + std::to_string(stats.peakFrame) + "\n"
      "    Ring frame: Yes\n    Y-interlaced: No\n    Y-doubled: No\n"
      "    Track 1: 22050 KHz, 16 bit, Stereo sound data.\n"
      "    Last modified on 3/4/2026 at 12:05 pm\n"
      "    Attributes: archive-yes  read only-no  hidden-no  system-no\n";
  const ProgramResult r = Info({path});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

TEST(Zthinfo, OtherKindsOfFile) {
  zthtest::TempDir dir;
  WriteWholeFile(dir.File("pic.bmp"), toolstest::Bmp24(8, 4, {10, 20, 30}));
  WriteWholeFile(dir.File("sound.wav"), toolstest::Wav(22050, 16, 2, std::vector<uint8_t>(400, 0)));
  std::filesystem::create_directory(dir.File("folder"));
  WriteWholeFile(dir.File(".hidden.bin"), std::vector<uint8_t>(5000, 1));
  // Removing owner write makes the report say "read only-yes". The leading dot in the name gives
  // "hidden-yes".
  std::filesystem::permissions(dir.File(".hidden.bin"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // 00:05 UTC on 11/30 is printed as 12:05 am under UTC0, and as 7:05 pm on 11/29 under EST5.
  SetModified(dir.File("pic.bmp"), UtcTime(2026, 11, 30, 0, 5));
  SetModified(dir.File("sound.wav"), UtcTime(1999, 1, 2, 23, 59));
  SetModified(dir.File("folder"), UtcTime(2026, 7, 1, 12, 0));
  SetModified(dir.File(".hidden.bin"), UtcTime(2026, 7, 1, 12, 0));
  const std::string attrFile = "    Attributes: archive-yes  read only-no  hidden-no  system-no\n";
  struct Case {
    std::string name;
    const char* tz;
    std::string expected;
    // Only the unrecognised file expects 1. It still writes its report to standard output.
    int exitCode = 0;  // 1 when the report names a problem
  } cases[] = {
      {dir.File("pic.bmp"), "UTC0",
       "  Information on " + dir.File("pic.bmp") + " (BMP file):\n"
       "    Width: 8\n    Height: 4\n    Frames: 1\n    Color depth: 24\n"
       "    Frames per second: 10.0\n    Milliseconds per frame: 100.0\n"
       "    Total size: 150\n    Average data rate: 1500\n    Average frame size: 150\n"
       "    Last modified on 11/30/2026 at 12:05 am\n" + attrFile},
      // Local time: five past midnight UTC is 7:05 pm the day before in New York.
      {dir.File("pic.bmp"), "EST5",
       "  Information on " + dir.File("pic.bmp") + " (BMP file):\n"
       "    Width: 8\n    Height: 4\n    Frames: 1\n    Color depth: 24\n"
       "    Frames per second: 10.0\n    Milliseconds per frame: 100.0\n"
       "    Total size: 150\n    Average data rate: 1500\n    Average frame size: 150\n"
       "    Last modified on 11/29/2026 at 7:05 pm\n" + attrFile},
      {dir.File("sound.wav"), "UTC0",
       "  Information on " + dir.File("sound.wav") + " (WAVE file): (WAV (Microsoft) file):\n"
       "    22050 KHz, 16 bit, Stereo sound data.\n    Size: 444\n"
       "    Last modified on 1/2/1999 at 11:59 pm\n" + attrFile},
      {dir.File("folder"), "UTC0",
       "  Information on " + dir.File("folder") + "\n    This is a directory.\n"
       "    Last modified on 7/1/2026 at 12:00 pm\n"
       "    Attributes: archive-no  read only-no  hidden-no  system-no\n"},
      {dir.File(".hidden.bin"), "UTC0",
       "  Information on " + dir.File(".hidden.bin") + "\n    Not a recognised graphics or sound file.\n    Size: 5000\n"
       "    Last modified on 7/1/2026 at 12:00 pm\n"
       "    Attributes: archive-yes  read only-yes  hidden-yes  system-no\n",
       1},
      // Windows separators and another letter case find the same file.
      {dir.path() + "\\PIC.BMP", "UTC0",
       "  Information on " + dir.path() + "\\PIC.BMP (BMP file):\n"
       "    Width: 8\n    Height: 4\n    Frames: 1\n    Color depth: 24\n"
       "    Frames per second: 10.0\n    Milliseconds per frame: 100.0\n"
       "    Total size: 150\n    Average data rate: 1500\n    Average frame size: 150\n"
       "    Last modified on 11/30/2026 at 12:05 am\n" + attrFile},
  };
  // Every case, the failing one included, expects an empty standard error: problems with a file's
  // contents are reported on standard output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The BMP totals follow from Bmp24(8, 4): rows of 24 bytes, already a multiple of 4, make 96
    // data bytes plus the 54-byte header, so 150 bytes. One frame at 10 fps gives 1500 bytes per
    // second. The WAV is 400 bytes plus its 44-byte header, so 444.
    const ProgramResult r = Info({c.name}, c.tz);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "");
  }
}

// A file no reader recognises, or one a reader finds damaged, says so in the
// report (and in the JSON form), beside what the file system knows, and the
// exit status is 1. A file with a Zanther signature is a Zanther file however
// little of it is left.
TEST(Zthinfo, UnrecognisedAndDamagedFilesSaySo) {
  zthtest::TempDir dir;
  std::vector<uint8_t> bmp = toolstest::Bmp24(8, 4, {10, 20, 30});
  // Offset 28 is the bits-per-pixel field that Bmp24 fills with 24.
  bmp[28] = 7;  // seven bits per pixel: no such picture
  WriteWholeFile(dir.File("cut.bmp"), bmp);
  std::vector<uint8_t> zth = toolstest::MovieBytes(8, 8, 2);
  zth.resize(120);  // the header, and nothing of the frame tables
  WriteWholeFile(dir.File("cut.zth"), zth);
  WriteWholeFile(dir.File("notes.txt"), std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
  struct Case {
    const char* name;
    std::string kind;  // the first line's end
    std::string line;  // the report's second line
  } cases[] = {
      {"notes.txt", "", "    Not a recognised graphics or sound file."},
      {"cut.bmp", "", "    Error reading " + dir.File("cut.bmp") + ": "},
      {"cut.zth", " (Zanther file):", "    Damaged Zanther file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult r = Info({dir.File(c.name)});
    EXPECT_EQ(r.exitCode, 1);
    // The kind is empty for notes.txt and cut.bmp, so there the first line ends straight after the
    // name.
    EXPECT_EQ(r.out.rfind("  Information on " + dir.File(c.name) + c.kind + "\n", 0), 0u) << r.out;
    // Only the start of the second line is compared, because the reader's reason after ": " is not
    // fixed here.
    const size_t second = r.out.find('\n') + 1;
    EXPECT_EQ(r.out.compare(second, c.line.size(), c.line), 0) << r.out;
    EXPECT_NE(r.out.find("\n    Size: "), std::string::npos) << r.out;
    const ProgramResult json = Info({"--json", dir.File(c.name)});
    EXPECT_EQ(json.exitCode, 1);
    // substr(4) drops the four-space indent, so the JSON "problem" value must start with the same
    // words as the text report.
    EXPECT_NE(json.out.find(",\"problem\":\"" + c.line.substr(4)), std::string::npos) << json.out;
  }
}

TEST(Zthinfo, JsonCarriesTheSameFacts) {
  zthtest::TempDir dir;
  // The blank in the name must reach the JSON name as it is.
  const std::string wav = dir.File("say hi.wav");
  // 100 data bytes plus the 44-byte header give the expected size of 144.
  WriteWholeFile(wav, toolstest::Wav(11025, 8, 1, std::vector<uint8_t>(100, 128)));
  SetModified(wav, UtcTime(2026, 3, 4, 0, 5));
  ProgramResult r = Info({"--json", wav});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "{\"name\":\"" + dir.path() + "/say hi.wav\",\"resolvedName\":\"" + dir.path() +
                       "/say hi.wav\",\"graphicsKind\":\"WAVE\",\"sound\":{\"kind\":\"WAV (Microsoft)\","
                       "\"rate\":11025,\"bits\":8,\"channels\":1},\"directory\":false,\"size\":144,"
                       "\"lastModified\":\"2026-03-04T00:05:00+00:00\",\"attributes\":{\"archive\":true,"
                       "\"readOnly\":false,\"hidden\":false,\"system\":false}}\n");

  const std::string zth = dir.File("ring.zth");
  // Going by ZanthFR's units, -5000 is 100000/5000 = 20 frames per second, which the JSON shows as
  // 20/1 and 50.0 ms per frame.
  WriteWholeFile(zth, toolstest::MovieBytes(16, 8, 4, -5000, true, (1u << 30) | (1u << 28) | 11025, 100));
  SetModified(zth, UtcTime(2026, 3, 4, 12, 5));
  const ZanthStats stats = StatsOf(zth);
  // The switch comes after the name here. CET-1 is one hour east of UTC, so 12:05 UTC prints as
  // 13:05+01:00.
  r = Info({zth, "--json"}, "CET-1");
  EXPECT_EQ(r.exitCode, 0);
  // The average data rate expected below is size*20/4, five times the size. For example, 2000
  // bytes give 10000 bytes per second and 500 per frame.
  const uint64_t size = std::filesystem::file_size(zth);
  EXPECT_EQ(r.out, "{\"name\":\"" + zth + "\",\"resolvedName\":\"" + zth +
                       "\",\"graphicsKind\":\"Zanther\",\"graphics\":{\"kindNumber\":129,\"width\":16,\"height\":8,"
                       "\"frames\":4,\"colorDepth\":8,\"rateNumerator\":20,\"rateDenominator\":1,"
                       "\"framesPerSecond\":20.0,\"millisecondsPerFrame\":50.0,\"totalSize\":" +
                       std::to_string(size) + ",\"averageDataRate\":" + std::to_string(size * 20 / 4) +
                       ",\"averageFrameSize\":" + std::to_string(size / 4) +
                       "},\"zanther\":{\"largestFrameSize\":" + std::to_string(stats.largest) +
                       ",\"peakOneSecondDataRate\":" + std::to_string(stats.peakBytes) +
                       ",\"peakOneSecondStartFrame\":" + std::to_string(stats.peakFrame) +
                       ",\"ringFrame\":true,\"yInterlaced\":false,\"yDoubled\":false,\"restartPoints\":0,\"tracks\":[{\"track\":1,"
                       "\"rate\":11025,\"bits\":8,\"channels\":2,\"quorAudio\":false}]},\"directory\":false,"
                       "\"size\":" + std::to_string(size) + ",\"lastModified\":\"2026-03-04T13:05:00+01:00\","
                       "\"attributes\":{\"archive\":true,\"readOnly\":false,\"hidden\":false,\"system\":false}}\n");
}

// A film made with ZanthC --seekable: the JSON counts the frames its size
// table marks as restart points; the text report keeps its classic lines.
TEST(Zthinfo, JsonCountsRestartPoints) {
#ifndef ZANTHC_PATH
  GTEST_SKIP() << "ZanthC is not part of this build (no compressor target)";
#else
  zthtest::TempDir dir;
  // With 45 frames of 100 ms each, the film runs 4.5 s, long enough for restart points at 0, 2 and
  // 4 s.
  WriteWholeFile(dir.File("in.zth"), toolstest::MovieBytes(32, 16, 45, 100));
  const ProgramResult made = RunProgram(ZANTHC_PATH, {dir.File("in.zth"), dir.File("film.zth"), "--seekable"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::vector<uint8_t> film = zthtest::ReadBytes(dir.File("film.zth"));
  uint32_t marked = 0;
  // The loop count comes from the word at offset 12, and the 4-byte entries start at offset 104.
  // Only bit 0 of each entry is counted.
  for (uint32_t i = 0; i < toolstest::Le32(film, 12); ++i) marked += toolstest::Le32(film, 104 + 4 * i) & 1;
  // At 10 frames per second, 2 seconds are 20 frames.
  EXPECT_GE(marked, 3u);  // frames 0, 20 and 40 at least: a key frame every 2 seconds
  const ProgramResult json = Info({"--json", dir.File("film.zth")});
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_NE(json.out.find(",\"restartPoints\":" + std::to_string(marked) + ","), std::string::npos) << json.out;
  const ProgramResult text = Info({dir.File("film.zth")});
  EXPECT_EQ(text.exitCode, 0);
  // "estart" matches both "Restart" and "restart", so no line of either case may appear in the
  // text report.
  EXPECT_EQ(text.out.find("estart"), std::string::npos) << text.out;
#endif
}

TEST(Zthinfo, UnknownNameIsAnErrorOnStandardError) {
  zthtest::TempDir dir;
  // One name has .zth and one has no extension. The error echoes each name as given, with nothing
  // added.
  for (const std::string& name : {dir.File("nothing.zth"), dir.File("x")}) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{name}, std::vector<std::string>{"--json", name}}) {
      const ProgramResult r = Info(args);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "zthinfo: Error opening file. '" + name + "': No such file or directory\n");
    }
  }
  // No name is a usage error.
  const ProgramResult bare = Info({});
  // Without a name, the usage goes to standard error with exit code 1. --help sends the same text
  // to standard output with 0.
  EXPECT_EQ(bare.exitCode, 1);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err.rfind("SYNTAX:  zthinfo  [--json]  FileName\n", 0), 0u) << bare.err;
  const ProgramResult help = Info({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("SYNTAX:  zthinfo  [--json]  FileName\n", 0), 0u) << help.out;
}

}  // namespace

#include "tools/zthinfo/zthinfo.h"

namespace {

// Figures that would divide by zero show 0; the JSON form escapes names.
TEST(ZthinfoFormat, DegenerateTimingAndEscapes) {
  struct Case {
    uint32_t numerator, denominator;
    int64_t frames;
    std::string fps, msPerFrame, rate, frameSize;
  } cases[] = {
      {0, 1, 10, "0.0", "0.0", "0", "100"},           // untimed
      {1, 0, 10, "0.0", "0.0", "0", "100"},           // zero denominator
      {1, 20, 10, "0.0", "0.0", "5", "100"},          // below a tenth of a frame per second
      {10, 1, 0, "10.0", "100.0", "0", "0"},          // no frames
      {30000, 1001, 3, "29.9", "33.4", "9990", "333"},
  };
  // Traced for 30000/1001 over 3 frames and 1000 bytes: rate 1000×30000/(3×1001) ≈ 9990.01 prints
  // "9990", and 1000/3 prints "333". For 1/20, 1000/(10×20) gives "5", while both timing figures
  // print "0.0".
  for (const Case& c : cases) {
    zthinfo::FileFacts f;
    f.name = "x";
    f.graphicsKind = "AVI";
    // `graphics` must hold a GraphicsFacts before its fields are written through ->.
    f.graphics = zthinfo::GraphicsFacts{};
    f.graphics->kindName = "AVI";
    f.graphics->rateNumerator = c.numerator;
    f.graphics->rateDenominator = c.denominator;
    f.graphics->frames = c.frames;
    // The 1000 bytes over 10 frames give the "100" frame size in the first four cases.
    f.graphics->fileSize = 1000;
    const std::string report = zthinfo::FormatReport(f);
    SCOPED_TRACE(report);
    // The text from FormatReport separates its lines with "\r\n".
    EXPECT_NE(report.find("\r\n    Frames per second: " + c.fps + "\r\n    Milliseconds per frame: " + c.msPerFrame + "\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("\r\n    Average data rate: " + c.rate + "\r\n    Average frame size: " + c.frameSize), std::string::npos);
  }
  zthinfo::FileFacts named;
  named.name = "a\"b\\c\td\x01";
  EXPECT_EQ(zthinfo::FormatJson(named), "{\"name\":\"a\\\"b\\\\c\\td\\u0001\",\"resolvedName\":\"\"}");
}

}  // namespace
