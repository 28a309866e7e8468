// The pieces of the multimedia command interpreter on their own: the words
// of a command string, the table of commands, an interpreter's own devices,
// positions in each time format, the timing of MIDI files and cue sheets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "player/mci/command.h"
#include "player/mci/cue_sheet.h"
#include "player/mci/interpreter.h"
#include "player/mci/midi_file.h"
#include "player/mci/time_format.h"
#include "tests/support/midi_writer.h"

namespace {

using namespace zanth;

// ParseMciCommand lowercases the verb but keeps the device and the other words as written. Blanks
// and tabs separate words, a quoted word keeps its blanks, and a doubled quote inside quotes
// stands for one quote mark.
TEST(MciCommandWords, QuotesBlanksAndCase) {
  struct Case {
    const char* text;
    const char* verb;
    const char* device;
    std::vector<std::string> words;
  };
  // The last case shows that an empty quoted device gives the same empty device as a command with
  // none, like "stop".
  const std::vector<Case> cases = {
      {"PLAY Music FROM 0", "play", "Music", {"FROM", "0"}},
      {"  open\t\"C:\\My Music\\a b.wav\"   type  waveaudio ", "open", "C:\\My Music\\a b.wav", {"type", "waveaudio"}},
      {"open \"say \"\"hi\"\"\" alias x", "open", "say \"hi\"", {"alias", "x"}},
      {"stop", "stop", "", {}},
      {"close \"\"", "close", "", {}},
  };
  for (const Case& c : cases) {
    const platform::ReadResult<MciCommand> command = ParseMciCommand(c.text);
    ASSERT_TRUE(command) << c.text;
    EXPECT_EQ(command.value().verb, c.verb);
    EXPECT_EQ(command.value().device, c.device);
    EXPECT_EQ(command.value().words, c.words);
  }
  // A string of only blanks or tabs fails with the kTruncated code instead of yielding an empty
  // verb.
  EXPECT_EQ(ParseMciCommand(" \t ").status().message(), "The command string is empty.");
  EXPECT_EQ(ParseMciCommand(" \t ").status().code(), platform::ReadCode::kTruncated);
  EXPECT_EQ(ParseMciCommand("open \"x").status().message(), "The command string has a quote that is not closed.");

  // TakeKeywords matches case-insensitively and consumes only when the whole sequence matches.
  // After "time position" fails, "Time" is still first, so "time format" then succeeds.
  const std::vector<std::string> words = {"Time", "FORMAT", "tmsf", "wait"};
  MciWords w(words);
  EXPECT_FALSE(w.TakeKeywords({"time", "position"}));
  EXPECT_TRUE(w.TakeKeywords({"time", "format"}));
  // Rest joins the remaining words with single blanks without consuming them, since the following
  // Take still returns "tmsf".
  EXPECT_EQ(w.Rest(), "tmsf wait");
  EXPECT_EQ(w.Take(), "tmsf");
  EXPECT_TRUE(w.TakeKeywords({"WAIT"}));
  EXPECT_TRUE(w.AtEnd());
}

// Every command name is recognised through the one table: the system's
// commands without a device here are refused as such, whatever their case,
// other words are no commands, and a command on a device needs an open one.
TEST(MciCommandTable, NamesAnswerByWhatTheyAre) {
  unsetenv("ZANTH_CDAUDIO");
  MciInterpreter mci;
  const auto noWait = [] { return false; };
  // The device "x" is never opened, yet the answer is "not supported" rather than "no open
  // device", so these verbs are refused before any device lookup.
  for (const char* verb : {"record", "save", "load", "cue", "delete", "cut", "copy", "paste", "window", "where", "put",
                           "freeze", "unfreeze", "update", "realize", "step", "spin", "signal", "setaudio",
                           "setvideo", "configure", "escape", "break", "list"}) {
    EXPECT_EQ(mci.SendString(std::string(verb) + " x", noWait),
              "Error: The " + std::string(verb) + " command is not supported here.");
  }
  // The verb in the message is lowercased, whatever case was sent.
  EXPECT_EQ(mci.SendString("SPIN x", noWait), "Error: The spin command is not supported here.");
  // "opened" starts with "open" but is refused, so a verb must match a whole word, not a prefix.
  EXPECT_EQ(mci.SendString("opened x", noWait), "Error: 'opened' is not a multimedia command.");
  // For device verbs, a missing device name and an unknown device name give two different errors.
  for (const char* verb : {"play", "stop", "pause", "resume", "seek", "status", "set", "info", "capability"}) {
    EXPECT_EQ(mci.SendString(verb, noWait), "Error: The " + std::string(verb) + " command needs a device name.");
    EXPECT_EQ(mci.SendString(std::string(verb) + " nosuch", noWait), "Error: No open device has the name 'nosuch'.");
  }
  EXPECT_EQ(mci.SendString("sysinfo all quantity", noWait), "3");
}

// Each interpreter holds its own devices, and closes them when it goes.
TEST(MciCommandTable, EachInterpreterOwnsItsDevices) {
  unsetenv("ZANTH_CDAUDIO");  // a cdaudio device without a disc: no sound output
  const auto noWait = [] { return false; };
  // other outlives mci's scope, so closing one interpreter must leave the other's devices alone.
  MciInterpreter other;
  {
    MciInterpreter mci;
    // Both interpreters answer "1" to their first open, so this answer is counted per interpreter.
    EXPECT_EQ(mci.SendString("open cdaudio alias disc", noWait), "1");
    EXPECT_EQ(mci.SendString("status disc mode", noWait), "not ready");
    EXPECT_EQ(mci.OpenDeviceCount(), 1);
    EXPECT_EQ(other.OpenDeviceCount(), 0);
    // The alias opened in mci is not visible from other.
    EXPECT_EQ(other.SendString("status disc mode", noWait), "Error: No open device has the name 'disc'.");
    EXPECT_EQ(other.SendString("open cdaudio alias disc", noWait), "1");
    // Only mci's own device is counted, even though other also holds a device opened under the
    // same alias.
    EXPECT_EQ(mci.SendString("sysinfo all quantity open", noWait), "1");
    // The move carries the open devices with it. "close all" answers an empty string and leaves
    // none open.
    MciInterpreter moved = std::move(mci);
    EXPECT_EQ(moved.SendString("status disc mode", noWait), "not ready");
    EXPECT_EQ(moved.SendString("close all", noWait), "");
    EXPECT_EQ(moved.OpenDeviceCount(), 0);
  }
  // Destroying moved at the end of the block leaves other's device of the same alias still
  // answering.
  EXPECT_EQ(other.SendString("status disc mode", noWait), "not ready");
}

// At 44100 samples a second, 75 disc frames make a second, so one frame is 588 samples. "75" in
// kFrames is 44100, and "0:0:15" in kMsf is 15 × 588 = 8820.
TEST(MciTimeFormats, PositionsReadAndWrittenInEachFormat) {
  MciTimeBase disc;
  disc.sampleRate = 44100;
  disc.trackStarts = {0, 44100 * 75, 44100 * 200};  // tracks of 75 s, 125 s and 60 s
  disc.length = 44100 * 260;
  struct Case {
    MciTimeFormat format;
    const char* text;
    uint64_t frame;
    const char* written;  // as answers write the frame
  };
  // Worked rows: 1500 ms × 44.1 = 66150, and 400 bytes read as 100 frames, four bytes each. The
  // kTmsf "3:1:2:3" is track 3's start plus 62 s plus 3 × 588 = 1764. A short "1:30" fills the
  // missing fields with zero. Written forms pad to two digits, but 200 minutes stays whole.
  const std::vector<Case> cases = {
      {MciTimeFormat::kMilliseconds, "1500", 66150, "1500"},
      {MciTimeFormat::kSamples, "123", 123, "123"},
      {MciTimeFormat::kBytes, "400", 100, "400"},
      {MciTimeFormat::kFrames, "75", 44100, "75"},
      {MciTimeFormat::kMsf, "1:30", 44100 * 90, "01:30:00"},
      {MciTimeFormat::kMsf, "0:0:15", 8820, "00:00:15"},
      {MciTimeFormat::kTmsf, "2", 44100 * 75, "02:00:00:00"},
      {MciTimeFormat::kTmsf, "3:1:2:3", 44100 * 200 + 44100 * 62 + 1764, "03:01:02:03"},
      {MciTimeFormat::kMsf, "200:00:00", 44100 * 12000, "200:00:00"},
  };
  for (const Case& c : cases) {
    const platform::ReadResult<uint64_t> position = ParseMciPosition(c.text, c.format, disc);
    ASSERT_TRUE(position) << c.text << ": " << position.status().message();
    const uint64_t frame = position.value();
    EXPECT_EQ(frame, c.frame) << c.text;
    EXPECT_EQ(FormatMciPosition(frame, c.format, disc), c.written) << c.text;
  }
  // The kTmsf length is written without a track field: 260 s becomes 04:20:00.
  EXPECT_EQ(FormatMciLength(disc.length, MciTimeFormat::kTmsf, disc), "04:20:00");
  // Track 2 runs from 75 s to track 3's start at 200 s, so 125 s.
  EXPECT_EQ(MciTrackLength(disc, 2), uint64_t{44100} * 125);
  EXPECT_EQ(MciTrackAt(disc, 44100 * 75 - 1), 1);
  EXPECT_EQ(MciTrackAt(disc, 44100 * 75), 2);

  // Refused: fractions, signs, empty text, a number past 64 bits, four fields in kMsf, track 4 of
  // a three-track disc, track 0, and an empty field between colons.
  const std::vector<std::pair<MciTimeFormat, const char*>> bad = {
      {MciTimeFormat::kMilliseconds, "1.5"}, {MciTimeFormat::kMilliseconds, "-1"},
      {MciTimeFormat::kMilliseconds, ""},    {MciTimeFormat::kMilliseconds, "12345678901234567890"},
      {MciTimeFormat::kMsf, "1:2:3:4"},      {MciTimeFormat::kTmsf, "4"},
      {MciTimeFormat::kTmsf, "0:1"},         {MciTimeFormat::kMsf, "1::2"},
  };
  for (const auto& [format, text] : bad) {
    const platform::ReadResult<uint64_t> position = ParseMciPosition(text, format, disc);
    EXPECT_FALSE(position) << text;
    EXPECT_FALSE(position.status().message().empty()) << text;
  }
  MciTimeFormat format;
  // Format names match case-insensitively, and an smpte format is refused.
  EXPECT_TRUE(ParseMciTimeFormat("MS", format));
  EXPECT_EQ(format, MciTimeFormat::kMilliseconds);
  EXPECT_FALSE(ParseMciTimeFormat("smpte 30", format));
}

TEST(MidiTiming, LengthFollowsTheTempoChanges) {
  // At 480 ticks a quarter and 500000 µs a quarter, 960 ticks take 1 s. After the tempo change,
  // 960 ticks take 2 s and 480 take 1 s: 2400 ticks and 4000 ms in all.
  zthtest::MidiTune tune(480, 500000);
  tune.Note(0, 60, 100, 960);  // 1 s at 120 a minute
  tune.Tempo(1000000);         // then 60 a minute
  tune.Note(0, 62, 100, 960);  // 2 s
  tune.Rest(480);              // 1 s of silence before the end
  const std::vector<uint8_t> file = tune.File();
  const platform::ReadResult<MidiTiming> read = ReadMidiTiming(file.data(), file.size());
  ASSERT_TRUE(read) << read.status().message();
  const MidiTiming& timing = read.value();
  EXPECT_EQ(timing.lengthTicks, 2400u);
  EXPECT_DOUBLE_EQ(timing.lengthMs, 4000.0);
  // 500 ms lies inside the first tempo: 500 / 1000 × 960 = 480. 2000 ms is 1 s past the change at
  // tick 960, which adds 480 ticks to make 1440.
  EXPECT_EQ(timing.TickAt(500), 480u);
  EXPECT_EQ(timing.TickAt(2000), 1440u);

  // Every way of cutting the file short is refused, never read past its end.
  for (size_t n = 0; n + 4 < file.size(); ++n) {
    // Each length from zero up to five bytes short of the whole file is tried.
    const platform::ReadResult<MidiTiming> cut = ReadMidiTiming(file.data(), n);
    EXPECT_FALSE(cut) << n << " bytes";
    EXPECT_FALSE(cut.status().message().empty()) << n << " bytes";
  }
}

TEST(CueSheets, TracksFilesAndRefusals) {
  // REM and PERFORMER lines are passed over and keywords match in any case ("track 02 audio"). A
  // quoted name keeps its blank. BINARY marks a file raw and WAVE does not.
  const platform::ReadResult<CueSheet> read =
      ParseCueSheet("REM made by hand\nPERFORMER \"X\"\nFILE \"Disc One.bin\" BINARY\n"
                    "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                    "  track 02 audio\n    INDEX 00 01:00:00\n    INDEX 01 01:02:74\n"
                    "FILE two.wav WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
  ASSERT_TRUE(read) << read.status().message();
  const CueSheet& sheet = read.value();
  ASSERT_EQ(sheet.files.size(), 2u);
  EXPECT_EQ(sheet.files[0].name, "Disc One.bin");
  EXPECT_TRUE(sheet.files[0].raw);
  EXPECT_FALSE(sheet.files[1].raw);
  ASSERT_EQ(sheet.tracks.size(), 3u);
  // A track starts at INDEX 01, not INDEX 00. 01:02:74 is 62 × 75 + 74 = 4724 disc frames.
  EXPECT_EQ(sheet.tracks[1].startDiscFrames, uint64_t{62 * 75 + 74});
  // Tracks refer to their FILE by its place in files, counting from zero.
  EXPECT_EQ(sheet.tracks[2].file, 1u);

  // Messages must match exactly, and a line number is added where one line is at fault. 00:61:00
  // is refused for its seconds above 59. Track 2 is refused for starting at 1 s, before track 1's
  // 2 s in the same file.
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"", "it names no track"},
      {"TRACK 01 AUDIO\n", "a track comes before any FILE line (line 1)"},
      {"FILE a.wav WAVE\nTRACK 01 AUDIO\n", "track 1 has no INDEX 01"},
      {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:61:00\n",
       "an INDEX line is not of the form INDEX nn mm:ss:ff within a track (line 3)"},
      {"FILE a.wav WAVE\nTRACK 100 AUDIO\n", "a TRACK line has no track number from 1 to 99 (line 2)"},
      {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
       "track 2 starts before the track in front of it (line 5)"},
  };
  for (const auto& [text, reason] : bad) {
    const platform::ReadResult<CueSheet> refused = ParseCueSheet(text);
    EXPECT_FALSE(refused) << text;
    EXPECT_EQ(refused.status().message(), reason) << text;
  }
}

}  // namespace
