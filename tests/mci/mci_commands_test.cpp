// MCISENDSTRING on the three devices, run as scripts without a window: the
// sound each device played is read back from its capture file beside
// ZANTH_AUDIO_CAPTURE, and the answers from the script's variables.

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/interpreter.h"
#include "tests/support/midi_writer.h"
#include "tests/support/script_harness.h"
#include "tests/support/sound_material.h"
#include "tests/support/wav_file.h"

namespace {

using zanth::test::WavImage;

// 16-bit PCM of two different tones (left, right), `frames` long.
std::vector<uint8_t> TonePcm(uint32_t rate, int channels, size_t frames, double hz) {
  std::vector<uint8_t> pcm;
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const auto v = static_cast<int16_t>(9000 * std::sin(2 * M_PI * hz * (c + 1) * double(i) / rate));
      pcm.push_back(uint8_t(v & 0xFF));
      pcm.push_back(uint8_t(uint16_t(v) >> 8));
    }
  return pcm;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Writes 16-bit PCM as a FLAC file.
void WriteFlac(const std::string& path, const std::vector<uint8_t>& pcm, uint32_t rate, int channels) {
  SF_INFO info{};
  info.samplerate = int(rate);
  info.channels = channels;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<int16_t> samples(pcm.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8);
  sf_write_short(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
}

// The samples of a 16-bit capture, both channels mixed.
std::vector<double> MonoSamples(const zthtest::WavFile& wav) {
  std::vector<double> out;
  const size_t channels = wav.channels ? wav.channels : 1;
  for (size_t i = 0; i + 2 * channels <= wav.data.size(); i += 2 * channels) {
    double sum = 0;
    for (size_t c = 0; c < channels; ++c)
      sum += int16_t(wav.data[i + 2 * c] | wav.data[i + 2 * c + 1] << 8);
    out.push_back(sum / double(channels));
  }
  return out;
}

// The frequency (1 Hz steps from `low` to `high`) with the strongest
// component in `samples`.
int StrongestFrequency(const std::vector<double>& samples, uint32_t rate, int low, int high) {
  int best = low;
  double bestPower = -1;
  for (int hz = low; hz <= high; ++hz) {
    std::complex<double> sum = 0;
    for (size_t i = 0; i < samples.size(); ++i)
      sum += samples[i] * std::polar(1.0, -2 * M_PI * hz * double(i) / rate);
    if (std::norm(sum) > bestPower) {
      bestPower = std::norm(sum);
      best = hz;
    }
  }
  return best;
}

class MciCommands : public ScriptFolder {
 protected:
  void SetUp() override {
    ScriptFolder::SetUp();
    setenv("ZANTH_AUDIO_CAPTURE", (folder_ + "/cap.wav").c_str(), 1);
    unsetenv("ZANTH_CDAUDIO");
  }
  void TearDown() override {
    unsetenv("ZANTH_AUDIO_CAPTURE");
    unsetenv("ZANTH_CDAUDIO");
    ScriptFolder::TearDown();
  }
  // One MCISENDSTRING line per command, answers in R1, R2 ...
  std::string Commands(const std::vector<std::string>& commands) {
    std::string script;
    for (size_t i = 0; i < commands.size(); ++i)
      script += "MCISENDSTRING R" + std::to_string(i + 1) + " '" + commands[i] + "'\n";
    return script;
  }
  static std::string R(int i) { return Var("R" + std::to_string(i)); }
  zthtest::WavFile Capture(const std::string& name) { return zthtest::ReadWav(folder_ + "/cap_mci_" + name + ".wav"); }
};

// The voice-over plays every sample of its file, once, in its own format.
TEST_F(MciCommands, SoundFilePlaysItsSamplesExactly) {
  const std::vector<uint8_t> pcm = TonePcm(22050, 2, 8820, 300);  // 0.4 s
  WriteFile("voice.wav", Bytes(WavImage(pcm, 22050, 16, 2)));
  const std::string err = Run(Commands({"open \"VOICE.WAV\" alias Voice", "status voice length", "play voice wait",
                                        "status voice mode", "status voice position", "close voice"}));
  ASSERT_EQ(ErrorText(err), "");
  EXPECT_EQ(R(1), "1");
  EXPECT_EQ(R(2), "400");
  EXPECT_EQ(R(3), "");
  EXPECT_EQ(R(4), "stopped");
  EXPECT_EQ(R(5), "400");
  EXPECT_EQ(R(6), "");
  const zthtest::WavFile heard = Capture("Voice");
  EXPECT_EQ(heard.rate, 22050u);
  EXPECT_EQ(heard.channels, 2u);
  EXPECT_TRUE(heard.data == pcm) << "captured " << heard.data.size() << " bytes of " << pcm.size();
}

// A flute's A4 for two seconds: the sequencer's sound is not silent, lasts the
// tune and has its strongest component at 440 Hz.
TEST_F(MciCommands, MidiTunePlaysItsNotesForItsLength) {
  zthtest::MidiTune tune(480, 500000);
  tune.Program(0, 73);
  tune.Note(0, 69, 100, 1920);  // four quarters at 120 a minute
  WriteFile("tune.mid", Bytes(tune.File()));
  setenv("ZANTH_DRIVE_C", folder_.c_str(), 1);
  const std::string err = Run(Commands({"open C:\\TUNE.MID type sequencer alias music", "status music length",
                                        "play music wait", "status music mode", "info music file"}));
  ASSERT_EQ(ErrorText(err), "");
  EXPECT_EQ(R(2), "2000");
  EXPECT_EQ(R(4), "stopped");
  unsetenv("ZANTH_DRIVE_C");
  EXPECT_EQ(R(5), "C:\\TUNE.MID");
  const zthtest::WavFile heard = Capture("music");
  ASSERT_EQ(heard.rate, 44100u);
  const std::vector<double> samples = MonoSamples(heard);
  const double seconds = double(samples.size()) / heard.rate;
  EXPECT_NEAR(seconds, 2.0, 0.1);
  // Sound from the start to the end: no tenth of a second without it.
  for (size_t start = 0; start + 4410 <= samples.size(); start += 4410) {
    double peak = 0;
    for (size_t i = start; i < start + 4410; ++i) peak = std::max(peak, std::abs(samples[i]));
    EXPECT_GT(peak, 300) << "silence at " << double(start) / heard.rate << " s";
  }
  const std::vector<double> middle(samples.begin() + 22050, samples.begin() + 66150);
  EXPECT_NEAR(StrongestFrequency(middle, 44100, 200, 1000), 440, 5);
}

// Playing from a position starts the tune there, and nothing of what
// sounded before is heard after a seek: C4 E4 G4 C5, half a second each.
TEST_F(MciCommands, MidiTunePlaysFromThePositionAsked) {
  zthtest::MidiTune tune(480, 500000);
  tune.Program(0, 73);
  for (int key : {60, 64, 67, 72}) tune.Note(0, key, 100, 480);
  WriteFile("scale.mid", Bytes(tune.File()));
  const std::string err = Run(Commands({"open scale.mid alias m", "play m from 1000 wait", "seek m to 250",
                                        "play m to 750 wait", "status m position"}));
  ASSERT_EQ(ErrorText(err), "");
  EXPECT_EQ(R(5), "750");
  const std::vector<double> s = MonoSamples(Capture("m"));
  ASSERT_EQ(s.size(), 66150u);  // 1 s and 0.5 s
  auto part = [&](double from, double to) {
    return std::vector<double>(s.begin() + long(from * 44100), s.begin() + long(to * 44100));
  };
  EXPECT_NEAR(StrongestFrequency(part(0.05, 0.4), 44100, 200, 700), 392, 5);   // G4
  EXPECT_NEAR(StrongestFrequency(part(0.55, 0.9), 44100, 200, 700), 523, 6);   // C5
  // The second play starts in the middle of C4, whose start it skips:
  // silence (no tail of C5) until E4 at 500 ms.
  double peak = 0;
  for (double v : part(1.0, 1.24)) peak = std::max(peak, std::abs(v));
  EXPECT_LT(peak, 50);
  EXPECT_NEAR(StrongestFrequency(part(1.28, 1.48), 44100, 200, 700), 330, 5);  // E4
}

// A disc of three tracks, as track files (WAV and FLAC) and as one file with a cue sheet:
// positions in tmsf, and "from 2 to 3" plays exactly track 2.
TEST_F(MciCommands, DiscPlaysExactlyTheTracksAsked) {
  const std::vector<uint8_t> t1 = TonePcm(44100, 2, 13230, 200);  // 0.3 s
  const std::vector<uint8_t> t2 = TonePcm(44100, 2, 22050, 330);  // 0.5 s
  const std::vector<uint8_t> t3 = TonePcm(44100, 2, 17640, 500);  // 0.4 s
  for (const bool cueSheet : {false, true}) {
    SCOPED_TRACE(cueSheet ? "cue sheet" : "track files");
    const std::string disc = cueSheet ? "cue" : "tracks";
    if (cueSheet) {
      std::vector<uint8_t> all = t1;
      all.insert(all.end(), t2.begin(), t2.end());
      all.insert(all.end(), t3.begin(), t3.end());
      std::filesystem::create_directories(folder_ + "/" + disc);
      WriteFile(folder_ + "/" + disc + "/disc.wav", Bytes(WavImage(all, 44100, 16, 2)));
      // The sheet's tracks: frames 0 to 30, 30 to 65 (a pause before it,
      // INDEX 00, belongs to track 1) and 65 to the end (90).
      WriteFile(folder_ + "/" + disc + "/disc.cue",
                "FILE \"disc.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                "  TRACK 02 AUDIO\r\n    INDEX 00 00:00:10\r\n    INDEX 01 00:00:30\r\n"
                "  TRACK 03 AUDIO\r\n    INDEX 01 00:00:65\r\n");
    } else {
      std::filesystem::create_directories(folder_ + "/" + disc);
      WriteFile(folder_ + "/" + disc + "/track01.wav", Bytes(WavImage(t1, 44100, 16, 2)));
      WriteFlac(folder_ + "/" + disc + "/Track02.FLAC", t2, 44100, 2);
      WriteFile(folder_ + "/" + disc + "/track03.wav", Bytes(WavImage(t3, 44100, 16, 2)));
      WriteFile(folder_ + "/" + disc + "/track05.wav", Bytes(WavImage(t3, 44100, 16, 2)));  // after a gap: not on the disc
    }
    setenv("ZANTH_CDAUDIO", (folder_ + "/" + disc).c_str(), 1);
    setenv("ZANTH_AUDIO_CAPTURE", (folder_ + "/" + disc + ".wav").c_str(), 1);
    const std::string err = Run(Commands(
        {"open cdaudio", "status cdaudio media present", "status cdaudio time format", "set cdaudio time format tmsf",
         "status cdaudio number of tracks", "status cdaudio length track 2", "status cdaudio position track 3",
         "play cdaudio from 2 to 3 wait", "status cdaudio position", "status cdaudio current track",
         "status cdaudio length", "seek cdaudio to 2:00:00:10", "status cdaudio position", "close cdaudio"}));
    ASSERT_EQ(ErrorText(err), "");
    EXPECT_EQ(R(2), "true");
    EXPECT_EQ(R(3), "msf");
    EXPECT_EQ(R(5), "3");
    EXPECT_EQ(R(7), "03:00:00:00");
    EXPECT_EQ(R(9), "03:00:00:00");
    EXPECT_EQ(R(10), "3");
    EXPECT_EQ(R(13), "02:00:00:10");
    const zthtest::WavFile heard = zthtest::ReadWav(folder_ + "/" + disc + "_mci_cdaudio.wav");
    if (!cueSheet) {
      EXPECT_EQ(R(6), "00:00:37");
      EXPECT_EQ(R(11), "00:01:15");
      EXPECT_TRUE(heard.data == t2) << "captured " << heard.data.size() << " bytes of " << t2.size();
    } else {
      // 588 samples a disc frame at 44.1 kHz.
      EXPECT_EQ(R(6), "00:00:35");
      std::vector<uint8_t> all = t1;
      all.insert(all.end(), t2.begin(), t2.end());
      all.insert(all.end(), t3.begin(), t3.end());
      const std::vector<uint8_t> slice(all.begin() + 30 * 588 * 4, all.begin() + 65 * 588 * 4);
      EXPECT_TRUE(heard.data == slice) << "captured " << heard.data.size() << " bytes of " << slice.size();
    }
  }
}

// A confined title reads its sound and its disc through the title's view.
TEST_F(MciCommands, ConfinedTitlePlaysItsOwnFiles) {
  const std::vector<uint8_t> pcm = TonePcm(8000, 1, 800, 440);
  WriteFile("Voice.wav", Bytes(WavImage(pcm, 8000, 16, 1)));
  std::filesystem::create_directories(folder_ + "/disc");
  WriteFile(folder_ + "/disc/track01.wav", Bytes(WavImage(pcm, 8000, 16, 1)));
  setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
  setenv("ZANTH_CDAUDIO", "DISC", 1);
  harness_.WriteFile("t.zs", Commands({"open voice.WAV alias v", "play v wait", "open cdaudio",
                                        "status cdaudio number of tracks"}));
  const std::string err = harness_.RunCommandLine({"ZanthScr", "--confine", "t.zs"});
  unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(ErrorText(err), "");
  EXPECT_EQ(R(1), "1");
  EXPECT_EQ(R(4), "1");
  EXPECT_TRUE(Capture("v").data == pcm);
}

// Without a disc folder the device opens, says so, and refuses to play.
TEST_F(MciCommands, NoDiscIsNotReady) {
  const std::string err = Run(Commands({"open cdaudio alias cd", "status cd media present", "status cd mode",
                                        "status cd ready", "play cd", "status cd number of tracks",
                                        "capability cd device type"}));
  ASSERT_EQ(ErrorText(err), "");
  EXPECT_EQ(R(1), "1");
  EXPECT_EQ(R(2), "false");
  EXPECT_EQ(R(3), "not ready");
  EXPECT_EQ(R(4), "false");
  const std::string noDisc =
      "Error: There is no disc in the cdaudio device (ZANTH_CDAUDIO names no folder of track files).";
  EXPECT_EQ(R(5), noDisc);
  EXPECT_EQ(R(6), noDisc);
  EXPECT_EQ(R(7), "cdaudio");
}

// Pause holds the position, resume goes on from it, seek moves it and
// stops; a range plays to its end.
TEST_F(MciCommands, PauseResumeAndSeekMoveThePosition) {
  WriteFile("long.wav", Bytes(WavImage(TonePcm(8000, 1, 16000, 440), 8000, 16, 1)));  // 2 s
  const std::string err = Run(
      "MCISENDSTRING R1 'open long.wav alias w'\n"
      "MCISENDSTRING R2 'play w'\n"
      "DELAY 300\n"
      "MCISENDSTRING R3 'pause w'\n"
      "MCISENDSTRING R4 'status w mode'\n"
      "MCISENDSTRING R5 'status w position'\n"
      "DELAY 300\n"
      "MCISENDSTRING R6 'status w position'\n"
      "MCISENDSTRING R7 'resume w'\n"
      "MCISENDSTRING R8 'status w mode'\n"
      "DELAY 200\n"
      "MCISENDSTRING R9 'status w position'\n"
      "MCISENDSTRING R21 'pause w'\n"
      "MCISENDSTRING R22 'status w position'\n"
      "MCISENDSTRING R23 'play w'\n"
      "MCISENDSTRING R24 'status w mode'\n"
      "DELAY 100\n"
      "MCISENDSTRING R25 'status w position'\n"
      "MCISENDSTRING R10 'seek w to 1500'\n"
      "MCISENDSTRING R11 'status w mode'\n"
      "MCISENDSTRING R12 'status w position'\n"
      "MCISENDSTRING R13 'seek w to end'\n"
      "MCISENDSTRING R14 'status w position'\n"
      "MCISENDSTRING R15 'seek w to start'\n"
      "MCISENDSTRING R16 'set w time format samples'\n"
      "MCISENDSTRING R17 'play w from 4000 to 4800 wait'\n"
      "MCISENDSTRING R18 'status w position'\n"
      "MCISENDSTRING R19 'set w time format bytes'\n"
      "MCISENDSTRING R20 'status w length'\n");
  ASSERT_EQ(ErrorText(err), "");
  EXPECT_EQ(R(4), "paused");
  const int paused = std::atoi(R(5).c_str());
  EXPECT_GE(paused, 250);
  EXPECT_LT(paused, 1500);  // a loaded machine may be late, but the pause holds
  EXPECT_EQ(R(6), R(5));
  EXPECT_EQ(R(8), "playing");
  EXPECT_GT(std::atoi(R(9).c_str()), paused);
  // play without a position goes on from the pause.
  EXPECT_EQ(R(24), "playing");
  EXPECT_GE(std::atoi(R(22).c_str()), std::atoi(R(9).c_str()));
  EXPECT_GT(std::atoi(R(25).c_str()), std::atoi(R(22).c_str()));
  EXPECT_EQ(R(11), "stopped");
  EXPECT_EQ(R(12), "1500");
  EXPECT_EQ(R(14), "2000");
  EXPECT_EQ(R(18), "4800");
  EXPECT_EQ(R(20), "32000");
}

// Names are aliases in any case; sysinfo counts and names the devices;
// close all closes every one.
TEST_F(MciCommands, AliasesSysinfoAndCloseAll) {
  WriteFile("a.wav", Bytes(WavImage(TonePcm(8000, 1, 800, 440), 8000, 16, 1)));
  zthtest::MidiTune tune(96, 500000);
  tune.Note(0, 60, 90, 96);
  WriteFile("b.mid", Bytes(tune.File()));
  const std::string err = Run(Commands(
      {"open a.wav alias one", "open b.mid alias two", "sysinfo all quantity open", "sysinfo all name 2 open",
       "sysinfo all quantity", "sysinfo all name 2", "sysinfo waveaudio quantity", "capability ONE device type",
       "capability two can play", "capability one has video", "info One file", "info two product",
       "status TWO   time   format", "set one time format ms", "status one length", "close all", "status one mode",
       "sysinfo all quantity open", "open a.wav", "status a.wav mode", "close A.WAV", "sysinfo cdaudio installname"}));
  ASSERT_EQ(ErrorText(err), "");
  EXPECT_EQ(R(1), "1");
  EXPECT_EQ(R(2), "2");
  EXPECT_EQ(R(3), "2");
  EXPECT_EQ(R(4), "two");
  EXPECT_EQ(R(5), "3");
  EXPECT_EQ(R(6), "sequencer");
  EXPECT_EQ(R(7), "1");
  EXPECT_EQ(R(8), "waveaudio");
  EXPECT_EQ(R(9), "true");
  EXPECT_EQ(R(10), "false");
  EXPECT_EQ(R(11), "a.wav");
  EXPECT_EQ(R(12), "Zanther sequencer device (FluidSynth)");
  EXPECT_EQ(R(13), "milliseconds");
  EXPECT_EQ(R(15), "100");
  EXPECT_EQ(R(17), "Error: No open device has the name 'one'.");
  EXPECT_EQ(R(18), "0");
  EXPECT_EQ(R(19), "1");
  EXPECT_EQ(R(20), "stopped");
  EXPECT_EQ(R(21), "");
  EXPECT_EQ(R(22), "cdaudio");
}

// Every refusal is an "Error: " text of its own; none ends the script.
TEST_F(MciCommands, ErrorTexts) {
  WriteFile("w.wav", Bytes(WavImage(TonePcm(8000, 1, 4000, 440), 8000, 16, 1)));  // 500 ms
  WriteFile("garbage.wav", std::string(300, 'x'));
  WriteFile("notmidi.mid", "RIFF....not a tune at all");
  WriteFile("cut.mid", std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x40\0\x90\x3c", 25));
  WriteFile("badstatus.mid", std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\x3c\x40\0", 26));
  WriteFile("notes.txt", "text");
  struct Case {
    const char* command;
    const char* answer;
  };
  const std::vector<Case> cases = {
      {"open w.wav alias w", "1"},
      {"frobnicate w", "Error: 'frobnicate' is not a multimedia command."},
      {"record w", "Error: The record command is not supported here."},
      {"play nosuch", "Error: No open device has the name 'nosuch'."},
      {"play cdaudio", "Error: The device 'cdaudio' is not open."},
      {"play", "Error: The play command needs a device name."},
      {"open clip.avi", "Error: The device type 'avivideo' is not supported here."},
      {"open x type vcr", "Error: The device type 'vcr' is not supported here."},
      {"open missing.wav", "Error: The file 'missing.wav' cannot be opened."},
      {"open notes.txt", "Error: No device type is known for the file 'notes.txt'; name one with 'type'."},
      {"open waveaudio", "Error: The waveaudio device needs a file to play: open \"NAME\" type waveaudio."},
      {"open new type waveaudio alias rec", "Error: Recording is not supported here; 'new' cannot be opened."},
      {"open notmidi.mid",
       "Error: The file 'notmidi.mid' is not a MIDI file the sequencer can play (it is not a MIDI file)."},
      {"open cut.mid", "Error: The file 'cut.mid' is not a MIDI file the sequencer can play (a track is cut short)."},
      {"open badstatus.mid",
       "Error: The file 'badstatus.mid' is not a MIDI file the sequencer can play (an event has no status)."},
      {"open w.wav alias W", "Error: The name 'W' is already in use by an open device."},
      {"set w time format tmsf", "Error: The waveaudio device does not measure time in tmsf."},
      {"set w time format hours", "Error: 'hours' is not a time format."},
      {"set w", "Error: The set command needs a setting (time format ...)."},
      {"play w from 99999", "Error: The position 99999 is past the end of the media (length 500)."},
      {"play w to 501", "Error: The position 501 is past the end of the media (length 500)."},
      {"play w from 300 to 100", "Error: The play range ends (100) before it starts (300)."},
      {"play w from abc", "Error: 'abc' is not a position in milliseconds."},
      {"play w sideways", "Error: The word 'sideways' is not understood by the play command."},
      {"status w volume", "Error: The status command does not know the item 'volume'."},
      {"status w", "Error: The status command needs an item (mode, length, position ...)."},
      {"status w length track 2", "Error: There is no track 2 (the media has 1)."},
      {"seek w", "Error: The seek command needs 'to start', 'to end' or 'to' and a position."},
      {"seek w to 600", "Error: The position 600 is past the end of the media (length 500)."},
      {"capability w can fly", "Error: The capability command does not know the item 'can fly'."},
      {"sysinfo all name 9", "Error: There is no device number 9 (there are 3)."},
      {"open \"w.wav alias x", "Error: The command string has a quote that is not closed."},
      {"   ", "Error: The command string is empty."},
      {"close nosuch", "Error: No open device has the name 'nosuch'."},
      {"status w mode", "stopped"},
  };
  std::vector<std::string> commands;
  for (const Case& c : cases) commands.push_back(c.command);
  const std::string err = Run(Commands(commands));
  ASSERT_EQ(ErrorText(err), "");
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(R(int(i) + 1), cases[i].answer) << cases[i].command;

  // A sound file libsndfile cannot read: the reason follows our text.
  Run(Commands({"open garbage.wav"}));
  EXPECT_EQ(R(1).rfind("Error: The file 'garbage.wav' is not a sound file the waveaudio device can play (", 0), 0u)
      << R(1);
}

// "play ... wait" keeps the window alive, and its close box ends the wait:
// the device stops, and the script's next input gets the close request.
TEST_F(MciCommands, CloseBoxEndsAWaitingPlay) {
  WriteFile("w.wav", Bytes(WavImage(TonePcm(8000, 1, 80000, 440), 8000, 16, 1)));  // 10 s
  WriteFile("events.txt", "400 close\n");
  setenv("ZANTH_EVENTS", (folder_ + "/events.txt").c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  const std::string err = Run(
      "SCREENGRAPHICS R 64 48\n"
      "MCISENDSTRING R1 'open w.wav alias w'\n"
      "MCISENDSTRING R2 'play w wait'\n"
      "MCISENDSTRING R3 'status w mode'\n"
      "INPUTCHAR K\n");
  unsetenv("ZANTH_EVENTS");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(ErrorText(err), "");
  EXPECT_LT(seconds, 5);
  EXPECT_EQ(R(3), "stopped");
  EXPECT_EQ(Var("K"), "ALT F4");
}

// The end of the program, and a script error, close every device: nothing
// plays on behind the error box.
TEST_F(MciCommands, ErrorsAndTheEndCloseEveryDevice) {
  WriteFile("w.wav", Bytes(WavImage(TonePcm(8000, 1, 40000, 440), 8000, 16, 1)));  // 5 s
  for (const char* end : {"", "NOSUCHCOMMAND\n"}) {
    const std::string err = Run(std::string("MCISENDSTRING R1 'open w.wav alias w'\nMCISENDSTRING R2 'play w'\n"
                                            "DELAY 100\n") + end);
    EXPECT_EQ(ErrorText(err).empty(), *end == '\0') << err;
    EXPECT_EQ(zanth::Interp().mci.OpenDeviceCount(), 0);
    const size_t heard = Capture("w").data.size();
    EXPECT_GT(heard, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Capture("w").data.size(), heard) << "sound went on after the end";
  }
}

}  // namespace
