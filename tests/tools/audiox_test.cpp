// Audiox as a user runs it: WAV and raw output from WAV files and Zanther
// tracks, forced layouts, an input that ends at once, refusals, and no output
// left behind by a failed write.

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/wav_file.h"
#include "tests/tools/tool_fixture.h"

namespace {

using zthtest::ProgramResult;
using zthtest::ReadBytes;
using zthtest::RunProgram;
using zthtest::WriteWholeFile;

const char kBanner[] = "Version: 4.2a  Sound Processor\n";

// The byte pattern shifts by one every 256 bytes, so a dropped, repeated or moved byte changes the
// comparison.
std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 256);
  return v;
}

class AudioxRun : public testing::Test {
 protected:
  void SetUp() override {
    // 22050 × 4 / 5 = 17640 bytes, i.e. 4410 frames of 4 bytes.
    pcm_ = Ramp(22050 * 4 / 5);  // a fifth of a second of 22050 Hz 16-bit stereo
    WriteWholeFile(dir_.File("in.wav"), toolstest::Wav(22050, 16, 2, pcm_));
    WriteWholeFile(dir_.File("empty.wav"), toolstest::Wav(22050, 16, 2, {}));
    // Three frames of 100 ms with 1102 bytes of 11025 Hz 8-bit mono each.
    WriteWholeFile(dir_.File("film.zth"), toolstest::MovieBytes(8, 8, 3, 100, false, (1u << 30) | 11025, 1102));
    // The expected track assumes every sound byte of frame f equals f * 3.
    for (int f = 0; f < 3; ++f) track_.insert(track_.end(), 1102, uint8_t(f * 3));
  }
  // The temporary folder is the working directory, so relative names resolve there and Entries
  // sees every output.
  ProgramResult Audiox(const std::vector<std::string>& args) { return RunProgram(AUDIOX_PATH, args, {}, "", dir_.path()); }
  zthtest::TempDir dir_;
  std::vector<uint8_t> pcm_, track_;
  const std::vector<uint8_t> none_{};
};

TEST_F(AudioxRun, WritesWavAndRawOutput) {
  // Case c shows a bare name gaining .wav, and case g quotes the input name. Case e halves the
  // rate and drops to 8-bit mono, so 17640 bytes become about 17640 / 8 = 2205.
  struct Case {
    std::vector<std::string> args;
    std::string written;  // the file named in the summary
    bool header;
    uint32_t rate, bits, channels;
    const std::vector<uint8_t>* data;  // null: only the length is checked
    size_t dataBytes;
  } cases[] = {
      {{"in.wav", "a.wav"}, "a.wav", true, 22050, 16, 2, &pcm_, pcm_.size()},
      {{"in.wav", "b.WAV"}, "b.WAV", true, 22050, 16, 2, &pcm_, pcm_.size()},
      {{"in.wav", "c"}, "c.wav", true, 22050, 16, 2, &pcm_, pcm_.size()},
      {{"in.wav", "d.raw"}, "d.raw", false, 22050, 16, 2, &pcm_, pcm_.size()},
      {{"/R11025", "in.wav", "/B8", "e.wav", "/C1"}, "e.wav", true, 11025, 8, 1, nullptr, pcm_.size() / 8},
      {{"film.zth", "f.wav", "/T1"}, "f.wav", true, 11025, 8, 1, &track_, track_.size()},
      {{"\"film.zth\"", "g.raw"}, "g.raw", false, 11025, 8, 1, &track_, track_.size()},
      {{"empty.wav", "h.wav"}, "h.wav", true, 22050, 16, 2, &none_, 0},  // 44 bytes, data size 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const ProgramResult r = Audiox(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<uint8_t> bytes = ReadBytes(dir_.File(c.written));
    EXPECT_EQ(r.out, "Created " + c.written + " - " + std::to_string(bytes.size()) + " bytes written.\n");
    EXPECT_EQ(r.err, kBanner);
    std::vector<uint8_t> data = bytes;
    if (c.header) {
      ASSERT_GE(bytes.size(), 44u);
      const zthtest::WavFile wav = zthtest::ReadWav(dir_.File(c.written));
      EXPECT_EQ(wav.format, 1);
      EXPECT_EQ(wav.rate, c.rate);
      EXPECT_EQ(wav.bits, c.bits);
      EXPECT_EQ(wav.channels, c.channels);
      // The RIFF size at 4 is the file size minus 8 and the data size at 40 is what follows the
      // 44-byte header. The byte rate at 28 is rate × bits × channels / 8, e.g. 22050 × 16 × 2 / 8
      // = 88200.
      EXPECT_EQ(toolstest::Le32(bytes, 4), bytes.size() - 8);
      EXPECT_EQ(toolstest::Le32(bytes, 40), bytes.size() - 44);
      EXPECT_EQ(toolstest::Le32(bytes, 28), c.rate * c.bits * c.channels / 8);
      data.erase(data.begin(), data.begin() + 44);
    }
    if (c.data) {
      EXPECT_EQ(data, *c.data);
    } else {
      // Resampled: the length agrees to a few sample frames.
      EXPECT_NEAR(double(data.size()), double(c.dataBytes), 8.0);
    }
  }
}

TEST_F(AudioxRun, FailuresLeaveNoOutput) {
  WriteWholeFile(dir_.File("old.wav"), {1, 2, 3});
  struct Case {
    std::vector<std::string> args;
    std::string errLine;  // on standard error after the banner
  } cases[] = {
      {{"in.wav", "old.wav"}, "Audiox: 'old.wav' already exists; use /O to overwrite it.\n"},
      {{"in.wav", "in.wav", "/O"}, "Audiox: The output file 'in.wav' is also an input; choose another output name.\n"},
      {{"missing.wav", "new.wav"}, "Audiox: "},
      {{"film.zth", "new.wav", "/T5"}, "Audiox: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProgramResult r = Audiox(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // rfind at position 0 tests for a prefix, so cases giving only "Audiox: " accept any message
    // after it.
    EXPECT_EQ(r.err.rfind(kBanner + c.errLine, 0), 0u) << r.err;
  }
  // A write that fails half way (the disk is full after 8 KiB).
  const ProgramResult full = zthtest::RunWithFileSizeLimit(AUDIOX_PATH, {dir_.File("in.wav"), dir_.File("new.wav")}, 8);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, std::string(kBanner) + "Audiox: Error writing to disk - probably out of disk space. '" +
                          dir_.File("new.wav") + "': File too large\n");
  EXPECT_EQ(ReadBytes(dir_.File("old.wav")), (std::vector<uint8_t>{1, 2, 3}));
  // After every failure, including the partial write, the folder holds just the fixtures and
  // old.wav, and old.wav is unchanged.
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"empty.wav", "film.zth", "in.wav", "old.wav"}));
  // /O replaces the old file.
  EXPECT_EQ(Audiox({"in.wav", "old.wav", "/O"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(dir_.File("old.wav")), ReadBytes(dir_.File("in.wav")));
}

TEST_F(AudioxRun, SyntaxMessage) {
  const std::string usage =
      "SYNTAX:  Audiox  InputSoundFile OutputWavFile[.WAV]  [/Switches]\n"
      "  Switches:\n"
      "    /R# - Force the output data rate (11025, 22050, 44100, or other).\n"
      "    /B# - Force the output bits (8 or 16).\n"
      "    /C# - Force the output channels (1=mono, 2=stereo).\n"
      "    /T# - Sound track to read the sound data from.\n"
      "    /S# - Specify a starting millisecond time.\n"
      "    /E# - Specify an ending millisecond time.\n"
      "    /Y# - Force input file type: 1=8 mono, 2=8 stereo, 3=16 mono, 4=16 stereo.\n"
      "        /D# - Specify the forced input file data rate (use with the /Y switch).\n"
      "        /K# - Specify how many bytes to skip into the input file (use with /Y).\n"
      "    /O  - Automatically overwrites the output file.\n";
  // No arguments, a missing output name and an unknown switch each print the banner and usage to
  // standard error with exit code 1.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"in.wav"}, std::vector<std::string>{"in.wav", "x.wav", "/Q"}}) {
    const ProgramResult r = Audiox(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + usage);
  }
  // --help prints the usage alone to standard output and exits 0.
  const ProgramResult help = Audiox({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, usage);
  // None of these runs created a file.
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"empty.wav", "film.zth", "in.wav"}));
}

}  // namespace
