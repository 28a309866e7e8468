// Whole runs of ZanthC: the command line, key frames, hints, sound, other
// output formats and the summary.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "compressor/rate_control.h"
#include "qelutil/graphics/gfile.h"
#include "qelutil/status.h"
#include "tests/compressor/compressor_fixture.h"
#include "tests/support/rgb_frames.h"
#include "tests/support/sound_material.h"
#include "tests/support/temp_dir.h"

namespace zthtest {
namespace {

using zanthc::ParseCommandLine;
using zanthc::ParseResult;
using zanthc::Settings;

// Wraps a path in double quotes so a name with spaces reaches the parser as one word; quotes
// inside the string are not escaped.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Each line is only judged as a usage error or not: rates of 0 to 100, 1000 and up, -1 to -200 and
// -401 to -600 pass, while 500, -250, -350, -601 and one past 1431655765 are refused, as are a
// lone input, an empty line and an unknown switch.
TEST(CommandLine, SwitchValuesAreCheckedAndMapped) {
  struct Case {
    const char* line;
    bool usage;
  };
  for (const Case& c : {Case{"in.flc out /N500", true}, Case{"in.flc out /K-250", true},
                        Case{"in.flc out /N-350", true}, Case{"in.flc out /N-601", true},
                        Case{"in.flc out /N1000 /K-600", false}, Case{"in.flc out /N-200 /K100", false},
                        Case{"in.flc out /N1431655765 /K1431655765", false},
                        Case{"in.flc out /N1431655766", true}, Case{"in.flc out /K1431655766", true},
                        Case{"in.flc out /%", true}, Case{"in.flc", true}, Case{"", true},
                        Case{"in.flc out", false}}) {
    Settings s;
    EXPECT_EQ(ParseCommandLine(c.line, s) == ParseResult::kUsage, c.usage) << c.line;
  }
  Settings s;
  // The quoted input keeps its inner space, and the two unquoted words after it become one output
  // name. /V150 comes back as 100, an out-of-range /Z3 as height mode 0, and /J0 as 268435456. /@*
  // sets both the hint name and its deletion, and /L-1 is kept as the lossy level.
  ASSERT_EQ(ParseCommandLine("\"my in.flc\" my out /V150 /Z3 /J0 /G /@*h.txt /L-1", s), ParseResult::kOk);
  EXPECT_EQ(s.input, "my in.flc");
  EXPECT_EQ(s.output, "my out");
  EXPECT_EQ(s.autoKeyPercent, 100);
  EXPECT_EQ(s.heightMode, 0);
  EXPECT_EQ(s.keyEvery, 268435456);
  EXPECT_TRUE(s.ringFrame);
  EXPECT_EQ(s.hintFile, "h.txt");
  EXPECT_TRUE(s.deleteHintFile);
  EXPECT_EQ(s.sound.lossyLevel, -1);
  Settings v;
  // A negative /V is also taken as 100, /Z2 and /J7 stand as given, and /P-1 turns true-colour
  // reading off (palette control 0).
  ASSERT_EQ(ParseCommandLine("a b /V-5 /Z2 /J7 /P-1", v), ParseResult::kOk);
  EXPECT_EQ(v.paletteControl, 0) << "no true-colour reading";
  EXPECT_EQ(v.autoKeyPercent, 100);
  EXPECT_EQ(v.heightMode, 2);
  EXPECT_EQ(v.keyEvery, 7);
}

TEST(ZanthCRun, UsageTextAndExitCode1) {
  // /N500 lies outside every accepted rate range, so the run stops with the usage text and exit
  // code 1.
  const ZanthCRun run = RunZanthC("in.flc out.zth /N500");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Syntax:  Zanth <Input Graphics File> <ZanthName>[.ZTH] [/Switches]"), std::string::npos);
  EXPECT_NE(run.err.find("Switches (1 of 2):"), std::string::npos);
  // The whole usage goes to standard error, none of it to standard output.
  EXPECT_NE(run.err.find("Switches (2 of 2):"), std::string::npos);
  EXPECT_EQ(run.out, "");
}

// Each test gets its own temporary folder with the input named in.flc inside it; Movie writes the
// frames there at 10 frames a second unless told otherwise.
class ZanthCFiles : public ::testing::Test {
 protected:
  void SetUp() override { input_ = dir_.File("in.flc"); }
  void Movie(const std::vector<Frame>& frames, int w, int h, int fps = 10) {
    ASSERT_TRUE(WriteMovie(input_, frames, w, h, fps));
  }
  TempDir dir_;
  std::string input_;
};

TEST_F(ZanthCFiles, SummaryLineGivesSizesAndRatio) {
  Movie(MakeMovie(64, 48, 5, 1), 64, 48);
  // The output is given without an extension, so the summary's "To" must be read from out.zth.
  const ZanthCRun run = RunZanthC(Quote(input_) + " " + Quote(dir_.File("out")));  // ".zth" is added
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex(R"(Zanthed in .*\.  From (\d+) To: (\d+) \((\d+)\.(\d):1\)\.)")))
      << run.out;
  const uint64_t from = std::stoull(m[1]), to = std::stoull(m[2]);
  EXPECT_EQ(from, std::filesystem::file_size(input_));
  EXPECT_EQ(to, std::filesystem::file_size(dir_.File("out.zth")));
  // The ratio is from * 10 / to, cut to one decimal: from 1000 and to 300 give 33, printed as
  // "3.3:1", so the two captured digit groups recombine to the same 33.
  EXPECT_EQ(std::stoull(m[3]) * 10 + std::stoull(m[4]), from * 10 / to);
}

TEST_F(ZanthCFiles, RecordsStartAt512AndKeepFourByteSizes) {
  // A palette shift of 2 makes the palette change on every second frame (indices 0, 2 and 4),
  // which the type check further down depends on.
  Movie(MakeMovie(40, 24, 6, 0, 2), 40, 24);
  const ZanthCRun run = RunZanthC(Quote(input_) + " " + Quote(dir_.File("o.zth")));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Record> records = ReadRecords(dir_.File("o.zth"));
  ASSERT_EQ(records.size(), 6u);
  // Only the first record's offset is checked against 512; after it each record's length must be a
  // multiple of four bytes.
  EXPECT_EQ(records[0].offset % 512, 0u);
  for (const Record& r : records) EXPECT_EQ(r.bytes.size() % 4, 0u);
  // The palette changes every second frame: those records begin with a chunk.
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].type & 1, i % 2 == 0 ? 1 : 0) << i;
}

TEST_F(ZanthCFiles, SceneCutBecomesAnAutomaticKeyFrame) {
  std::vector<Frame> movie = MakeMovie(64, 48, 6, 1);
  uint32_t seed = 1;
  // Frame index 3 is replaced with noise from a linear congruential sequence (top byte of each
  // step), unlike anything before it, so the automatic key framing sees a cut.
  for (auto& p : movie[3].pixels) p = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  movie[4].pixels = movie[5].pixels = movie[3].pixels;  // one cut, then a still
  Movie(movie, 64, 48);
  // The high /N and /K rates keep the threshold from hiding the cut; the message numbers frames
  // from 1, so index 3 is reported as "frame 4".
  ZanthCRun run = RunZanthC(Quote(input_) + " " + Quote(dir_.File("o.zth")) + " /N200000 /K200000");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("Auto-key-framing frame 4..."), std::string::npos) << run.err;
  ASSERT_EQ(run.reports.size(), 6u);
  EXPECT_TRUE(run.reports[0].keyFrame);
  EXPECT_TRUE(run.reports[3].keyFrame);
  EXPECT_FALSE(run.reports[3].anySkip) << "a key frame has no skip blocks";
  EXPECT_FALSE(run.reports[2].keyFrame);
  EXPECT_FALSE(run.reports[4].keyFrame);
  EXPECT_FALSE(run.reports[5].keyFrame);
  ExpectRoundTrip(run, dir_.File("o.zth"), false);
}

TEST_F(ZanthCFiles, ForcedAndHintedKeyFramesAndRates) {
  Movie(MakeMovie(48, 32, 9, 0), 48, 32);
  const std::string hints = dir_.File("hints.txt");
  // "6 5" is a reversed range that still marks frames 5 and 6 as key frames; "2 2 40 *" sets frame
  // 2's rate to 40 and leaves its key flag alone.
  std::ofstream(hints) << "6 5 * 1\n2 2 40 *\n";
  const ZanthCRun run =
      RunZanthC(Quote(input_) + " " + Quote(dir_.File("o.zth")) + " /J4 /N10 /K3 /V100 /@*" + Quote(hints));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.reports.size(), 9u);
  // Hinted frames 5 and 6 are indices 4 and 5; /J4 makes index 4 a key frame
  // anyway, and counts on from the last key frame (5) to 9: none after it here.
  const bool keys[9] = {true, false, false, false, true, true, false, false, false};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(run.reports[i].keyFrame, keys[i]) << i;
  // A rate from 0 to 100 picks that entry of the threshold table, from the hint here, from /N for
  // an ordinary frame and from /K for a key frame.
  EXPECT_EQ(run.reports[1].threshold, zanthc::kErrorThresholds[40]) << "hinted rate";
  EXPECT_EQ(run.reports[2].threshold, zanthc::kErrorThresholds[10]) << "/N";
  EXPECT_EQ(run.reports[4].threshold, zanthc::kErrorThresholds[3]) << "/K";
  // The name after /@* is quoted, and the file is gone after the run.
  EXPECT_FALSE(std::filesystem::exists(hints)) << "/@* deletes the hint file";
  ExpectRoundTrip(run, dir_.File("o.zth"), false);
}

TEST_F(ZanthCFiles, WindowsStyleNamesWork) {
  Movie(MakeMovie(32, 24, 3, 1), 32, 24);
  // The folder is rewritten with backslashes, and the names below differ in case from the files on
  // disk (IN.FLC for in.flc, HINTS.TXT for hints.txt), yet the run must find all of them.
  std::string windows = dir_.path();
  for (char& c : windows)
    if (c == '/') c = '\\';
  std::ofstream(dir_.File("hints.txt")) << "2 2 * 1\n";
  const ZanthCRun run = RunZanthC(Quote(windows + "\\IN.FLC") + " " + Quote(windows + "\\Out") + " /@" +
                                  Quote(windows + "\\HINTS.TXT"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The output's own case is kept, with .zth added.
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Out.zth")));
  ASSERT_EQ(run.reports.size(), 3u);
  // The hint names frame 2, which is index 1.
  EXPECT_TRUE(run.reports[1].keyFrame) << "the hint file was found";
}

TEST_F(ZanthCFiles, MissingHintFileIsReportedAndTheRunGoesOn) {
  Movie(MakeMovie(32, 24, 3, 1), 32, 24);
  // A plain /@ (no *) names a hint file that is not there.
  const ZanthCRun run =
      RunZanthC(Quote(input_) + " " + Quote(dir_.File("o.zth")) + " /@" + Quote(dir_.File("nohints.txt")));
  // The run still succeeds; the message gives the name and the system's reason.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("Error opening the hint file. '" + dir_.File("nohints.txt") + "': No such file or directory"),
            std::string::npos)
      << run.err;
}

std::vector<uint8_t> Tone(uint32_t rate, double seconds) {
  // A mono tone of the given length and sample rate, as PCM bytes.
  return zanth::test::ToBytes(zanth::test::MusicLike(rate, 1, seconds));
}

TEST_F(ZanthCFiles, SoundLosslessDecodesToTheInput) {
  // Ten frames at 10 frames a second last one second, as long as the tone, so no sound is cut.
  Movie(MakeMovie(48, 32, 10, 1), 48, 32);
  const std::vector<uint8_t> pcm = Tone(11025, 1.0);
  const std::vector<uint8_t> wav = zanth::test::WavImage(pcm, 11025, 16, 1);
  std::ofstream(dir_.File("tone.wav"), std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
  std::ofstream(dir_.File("in.lst")) << "in.flc\ntone.wav\n";
  const ZanthCRun run = RunZanthC(Quote(dir_.File("in.lst")) + " " + Quote(dir_.File("o.zth")) + " /L0");
  ExpectRoundTrip(run, dir_.File("o.zth"), false);
  uint32_t format = 0, most = 0;
  const std::vector<Record> records = ReadRecords(dir_.File("o.zth"), &format, &most);
  // The low 24 bits of the sound format hold the sample rate; the top three bits say present,
  // compressed and 16-bit.
  EXPECT_EQ(format & 0xFFFFFF, 11025u);
  EXPECT_EQ(format & 0xE0000000u, 0xE0000000u) << "present, compressed, 16-bit";
  zanth::test::TrackDecoder decoder(format);
  std::vector<uint8_t> decoded;
  uint32_t largest = 0;
  for (const Record& r : records) {
    // Bit 1 of the record type marks sound. When bit 0 is also set, a palette chunk comes first
    // and its first byte gives its length in four-byte words, so the sound starts that many words
    // in; otherwise it starts at byte 0.
    if (!(r.type & 2)) continue;
    const size_t at = (r.type & 1) ? r.bytes[0] * 4u : 0;
    uint32_t length;
    // The sound chunk begins with its own length, a four-byte count that includes these four
    // bytes.
    std::memcpy(&length, r.bytes.data() + at, 4);
    const size_t before = decoded.size();
    decoder.Decode(std::vector<uint8_t>(r.bytes.begin() + at, r.bytes.begin() + at + length), decoded);
    largest = std::max<uint32_t>(largest, static_cast<uint32_t>(decoded.size() - before));
  }
  EXPECT_EQ(decoded, pcm);
  // The header's largest sound value must equal the most bytes any one chunk decodes to.
  EXPECT_EQ(most, largest);
  EXPECT_TRUE(records[0].type & 2) << "the first frame carries sound ahead of the picture";
  EXPECT_FALSE(records.back().type & 2) << "the sound was used up before the last frame";

  // Lossy: transform-coded, close to the input.
  const ZanthCRun lossy = RunZanthC(Quote(dir_.File("in.lst")) + " " + Quote(dir_.File("l.zth")) + " /L4");
  ASSERT_EQ(lossy.exitCode, 0) << lossy.err;
  const std::vector<Record> lossyRecords = ReadRecords(dir_.File("l.zth"), &format);
  EXPECT_NE(format & 0x0C000000u, 0u) << "transform coding";
  zanth::test::TrackDecoder lossyDecoder(format);
  decoded.clear();
  for (const Record& r : lossyRecords) {
    if (!(r.type & 2)) continue;
    const size_t at = (r.type & 1) ? r.bytes[0] * 4u : 0;
    uint32_t length;
    std::memcpy(&length, r.bytes.data() + at, 4);
    lossyDecoder.Decode(std::vector<uint8_t>(r.bytes.begin() + at, r.bytes.begin() + at + length), decoded);
  }
  // Lossy sound only has to come back close: a signal-to-noise ratio above 15 dB.
  EXPECT_GT(zanth::test::SnrDb(zanth::test::ToValues(pcm), zanth::test::ToValues(decoded)), 15.0);

  // /L-1: no sound at all.
  const ZanthCRun silent = RunZanthC(Quote(dir_.File("in.lst")) + " " + Quote(dir_.File("s.zth")) + " /L-1");
  ASSERT_EQ(silent.exitCode, 0) << silent.err;
  for (const Record& r : ReadRecords(dir_.File("s.zth"), &format)) EXPECT_EQ(r.type & 2, 0);
  // With /L-1 no record carries sound and the header's format word is zero.
  EXPECT_EQ(format, 0u);
}

using zthtest::ReadRgbFrames;

// Expands palette indices to RGB triples in pixel order, the form the frame reader returns, so
// pictures can be compared whatever their palettes.
std::vector<uint8_t> Rgb(const Frame& f) {
  std::vector<uint8_t> rgb;
  for (uint8_t p : f.pixels)
    for (int c = 0; c < 3; ++c) rgb.push_back(f.palette[3 * p + c]);
  return rgb;
}

TEST_F(ZanthCFiles, OtherFormatsHoldTheFramesAsTheDecoderShowsThem) {
  const std::vector<Frame> movie = MakeMovie(32, 24, 4, 1);
  Movie(movie, 32, 24);
  // The .flc extension picks the FLC writer in place of a ZTH file, and the run reports "Created "
  // rather than a ZTH summary.
  const ZanthCRun run = RunZanthC(Quote(input_) + " " + Quote(dir_.File("o.flc")) + " /N20");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Created "), std::string::npos);
  int width = 0;
  const auto frames = ReadRgbFrames(dir_.File("o.flc"), &width);
  ASSERT_EQ(frames.size(), 4u);
  // Each frame written must match the picture the decoder showed for that frame during the run.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(frames[i], Rgb(run.shown[i])) << i;

  // /M puts the original before each compressed frame.
  const ZanthCRun mixed = RunZanthC(Quote(input_) + " " + Quote(dir_.File("m.flc")) + " /N20 /M");
  ASSERT_EQ(mixed.exitCode, 0) << mixed.err;
  const auto both = ReadRgbFrames(dir_.File("m.flc"), &width);
  // With /M four input frames become eight: even indices hold the originals, odd ones the
  // compressed pictures.
  ASSERT_EQ(both.size(), 8u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(both[2 * i], Rgb(movie[i])) << i;
    EXPECT_EQ(both[2 * i + 1], Rgb(mixed.shown[i])) << i;
  }
  // No temporary file is left beside the inputs and outputs.
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"in.flc", "m.flc", "o.flc"}));
}

// /M writes two frames per input frame: the output is announced with that
// count, so every name of a picture series is checked before anything is
// replaced, a single picture's frames are numbered alike, and a GIF keeps its
// frame delays.
TEST_F(ZanthCFiles, MixedOriginalsAnnounceTheFramesWritten) {
  const std::vector<Frame> movie = MakeMovie(32, 24, 3, 1);
  Movie(movie, 32, 24);
  // Three frames doubled by /M become six, so the series for keep.bmp would run keep0001 to
  // keep0006 and would replace this file.
  std::ofstream(dir_.File("keep0005.bmp")) << "old";
  const ZanthCRun refused = RunZanthC(Quote(input_) + " " + Quote(dir_.File("keep.bmp")) + " /N20 /M");
  // The whole series is checked before anything is written: the run refuses, points to /O, and the
  // old file and folder stay as they were.
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("/O"), std::string::npos) << refused.err;
  std::ifstream old(dir_.File("keep0005.bmp"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"in.flc", "keep0005.bmp"}));

  const ZanthCRun series = RunZanthC(Quote(input_) + " " + Quote(dir_.File("s.bmp")) + " /N20 /M");
  ASSERT_EQ(series.exitCode, 0) << series.err;
  EXPECT_NE(series.out.find("s0001.bmp"), std::string::npos) << series.out;

  ASSERT_TRUE(WriteMovie(dir_.File("one.bmp"), {movie[0]}, 32, 24));
  // One input picture with /M still gives two frames, so the series is numbered single0001 and
  // single0002.
  const ZanthCRun single = RunZanthC(Quote(dir_.File("one.bmp")) + " " + Quote(dir_.File("single.bmp")) + " /M");
  ASSERT_EQ(single.exitCode, 0) << single.err;
  const ZanthCRun gif = RunZanthC(Quote(dir_.File("one.bmp")) + " " + Quote(dir_.File("g.gif")) + " /M");
  ASSERT_EQ(gif.exitCode, 0) << gif.err;
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"g.gif", "in.flc", "keep0005.bmp", "one.bmp", "s0001.bmp",
                                                      "s0002.bmp", "s0003.bmp", "s0004.bmp", "s0005.bmp", "s0006.bmp",
                                                      "single0001.bmp", "single0002.bmp"}));
  // Each frame of an animated GIF carries its delay in a graphic control block.
  std::ifstream in(dir_.File("g.gif"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t blocks = 0;
  // Counts the GIF graphic control extension's opening bytes (introducer 0x21, label 0xF9, block
  // size 4), one per frame.
  for (size_t at = bytes.find("\x21\xF9\x04"); at != std::string::npos; at = bytes.find("\x21\xF9\x04", at + 1)) ++blocks;
  EXPECT_EQ(blocks, 2u);
  EXPECT_EQ(ReadRgbFrames(dir_.File("g.gif")).size(), 2u);
}

// Sound longer than the film is cut with a warning that says how much; the
// summary's "From" counts the sound file a list named.
TEST_F(ZanthCFiles, CutSoundIsReportedAndCountedInTheSummary) {
  // Five frames at 10 frames a second make half a second of film, so the two-second tone is 1.5
  // seconds too long.
  Movie(MakeMovie(48, 32, 5, 1), 48, 32);  // half a second at 10 frames a second
  const std::vector<uint8_t> wav = zanth::test::WavImage(Tone(11025, 2.0), 11025, 16, 1);
  std::ofstream(dir_.File("tone.wav"), std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
  std::ofstream(dir_.File("in.lst")) << "in.flc\ntone.wav\n";
  const ZanthCRun run = RunZanthC(Quote(dir_.File("in.lst")) + " " + Quote(dir_.File("o.zth")) + " /L0");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("Warning: the sound is 1.5 seconds longer than the film; that much of its end was cut."),
            std::string::npos)
      << run.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex(R"(From (\d+) To: (\d+) \((\d+)\.(\d):1\))"))) << run.out;
  const uint64_t from = std::stoull(m[1]), to = std::stoull(m[2]);
  // "From" adds the sound file's size to the movie's; the list file itself is not counted.
  EXPECT_EQ(from, std::filesystem::file_size(input_) + wav.size());
  EXPECT_EQ(std::stoull(m[3]) * 10 + std::stoull(m[4]), from * 10 / to);

  // Sound that fits the film, or passes it by less than a twentieth of a
  // second, is not mentioned.
  for (const double seconds : {0.3, 0.52}) {
    SCOPED_TRACE(seconds);
    const std::vector<uint8_t> shortWav = zanth::test::WavImage(Tone(11025, seconds), 11025, 16, 1);
    std::ofstream(dir_.File("tone.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(shortWav.data()), shortWav.size());
    // Removed before each run so every run starts with no f.zth from an earlier one.
    std::remove(dir_.File("f.zth").c_str());
    const ZanthCRun fits = RunZanthC(Quote(dir_.File("in.lst")) + " " + Quote(dir_.File("f.zth")) + " /L0");
    ASSERT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_EQ(fits.err.find("longer than the film"), std::string::npos) << fits.err;
  }
}

// On a terminal the progress line is taken away before the summary and never
// drawn again: the summary is the last thing printed.
TEST_F(ZanthCFiles, TheSummaryIsTheLastThingPrinted) {
  Movie(MakeMovie(48, 32, 6, 1), 48, 32);
  // The live line is turned on for this run and off again after it, so the tests that follow print
  // no progress line.
  qel::StatusInit(2, true);  // the live line, as "/#2" asks on the command line
  const ZanthCRun run = RunZanthC(Quote(input_) + " " + Quote(dir_.File("o.zth")));
  qel::StatusInit(0, false);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find(" elapsed\x1b[K"), std::string::npos) << run.err;  // a live line was shown
  // "\r" followed by the erase-to-end-of-line sequence clears the live line; it must be the last
  // thing on standard error, which shows the line is never drawn again.
  const size_t cleared = run.err.rfind("\r\x1b[K");
  ASSERT_NE(cleared, std::string::npos) << run.err;
  EXPECT_EQ(run.err.substr(cleared), "\r\x1b[K") << run.err;
  EXPECT_NE(run.out.find("Zanthed in"), std::string::npos) << run.out;
}

// An output in a folder that does not exist is named, with the system's
// reason, in the output's message (not the run stream's).
TEST_F(ZanthCFiles, OutputThatCannotBeCreatedIsNamed) {
  Movie(MakeMovie(48, 32, 3, 1), 48, 32);
  // The folder nodir does not exist, so the output cannot be created.
  const std::string output = dir_.File("nodir/out.zth");
  const ZanthCRun run = RunZanthC(Quote(input_) + " " + Quote(output));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Error creating Zanther file. '" + output + "': No such file or directory"), std::string::npos)
      << run.err;
  // The message names the output the user gave, never a temporary file, and nothing is left in the
  // folder but the input.
  EXPECT_EQ(run.err.find("temporary"), std::string::npos) << run.err;
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"in.flc"}));
}

}  // namespace
}  // namespace zthtest
