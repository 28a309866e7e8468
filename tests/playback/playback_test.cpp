// Films played as a person hears and sees them: ZanthPlay and a ZanthScr
// script (with the ring sound back-end) in real windows on a private X
// server, SDL's disk audio driver recording the device stream. A 4-second
// 440 Hz tone film must reach the device whole, with no silence inside it,
// and the picture must keep the film's own rate.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/device_stream.h"
#include "tests/support/run_program.h"
#include "tests/support/sound_material.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_server.h"
#include "tests/support/zth_writer.h"

namespace {

using zthtest::DeviceStreamFacts;

const auto* const kServer = testing::AddGlobalTestEnvironment(new zthtest::XvfbServer);

constexpr uint32_t kRate = 22050;
constexpr uint32_t kFrames = 40;          // of 100 ms: four seconds
constexpr double kFilmSeconds = 4.0;
constexpr size_t kGapLimit = kRate / 100;  // 10 ms of samples

// The tone: 440 Hz, 16-bit mono, `seconds` long.
std::vector<uint8_t> TonePcm(double seconds) {
  const size_t n = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * 440 * double(i) / kRate)));
  return zanth::test::ToBytes(v);
}

// 64 x 48 pictures of a bar moving across, 100 ms a frame; with `pcm`, a
// Huffman-DPCM track written as a compressor writes it: a chunk every frame,
// the first one second ahead of the picture.
zthtest::Movie BarMovie(const std::vector<uint8_t>& pcm) {
  zthtest::Movie m;
  m.width = 64;
  m.height = 48;
  m.frameRate = 100;
  std::vector<std::array<uint8_t, 3>> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i / 4), uint8_t(63 - i / 4), uint8_t(i % 64)};
  m.palettes = {palette};
  for (uint32_t f = 0; f < kFrames; ++f) {
    std::vector<uint8_t> image(64 * 48, 20);
    for (uint32_t y = 8; y < 40; ++y)
      for (uint32_t x = 0; x < 8; ++x) image[y * 64 + (f + x) % 64] = 200;
    m.images.push_back(image);
  }
  if (pcm.empty()) return m;
  m.trackFormat[0] = (1u << 31) | (1u << 30) | (1u << 29) | kRate;
  m.sound.resize(kFrames);
  uint64_t given = 0;
  for (uint32_t f = 0; f < kFrames && given < pcm.size(); ++f) {
    uint64_t amount = zanth::test::SpreadAmount(f, 10000, kRate * 2, given);
    amount = std::min<uint64_t>(amount, pcm.size() - given);
    const std::vector<uint8_t> part(pcm.begin() + long(given), pcm.begin() + long(given + amount));
    m.sound[f][0] = zthtest::DpcmChunkBody(part, false, true);
    given += amount;
  }
  return m;
}

enum class Player { kZanthPlay, kZanthScrRing };
enum class Film { kZanthCLossless, kZanthCL3, kWriterChunkEveryFrame };

struct Case {
  Player player;
  Film film;
  const char* name;
};

class Playback : public testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new zthtest::TempDir("zanth_playback");
    tone_ = TonePcm(kFilmSeconds);
    zthtest::WriteWholeFile(dir_->File("tone.wav"), zanth::test::WavImage(tone_, kRate, 16, 1));
    zthtest::WriteWholeFile(dir_->File("pictures.zth"), zthtest::EncodeMovie(BarMovie({})));
    zthtest::WriteWholeFile(dir_->File("writer.zth"), zthtest::EncodeMovie(BarMovie(tone_)));
    zthtest::WriteWholeFile(dir_->File("film.lst"), {'p', 'i', 'c', 't', 'u', 'r', 'e', 's', '.', 'z', 't', 'h', '\n',
                                                     't', 'o', 'n', 'e', '.', 'w', 'a', 'v', '\n'});
    for (const auto& [name, level] : {std::pair{"l0.zth", "/L0"}, std::pair{"l3.zth", "/L3"}}) {
      const zthtest::ProgramResult r =
          zthtest::RunProgram(ZANTHC_PATH, {"film.lst", name, level, "/O"}, {"ZANTH_HEADLESS=1"}, "", dir_->path());
      made_ = made_ && r.exitCode == 0;
      if (r.exitCode != 0) std::fprintf(stderr, "ZanthC %s failed: %s%s\n", level, r.out.c_str(), r.err.c_str());
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static std::string FilmName(Film f) {
    switch (f) {
      case Film::kZanthCLossless: return "l0.zth";
      case Film::kZanthCL3: return "l3.zth";
      case Film::kWriterChunkEveryFrame: return "writer.zth";
    }
    return "";
  }

  struct Run {
    zthtest::ProgramResult result;
    std::vector<uint8_t> stream;  // what the device got
    DeviceStreamFacts facts;
    double soundStart = 0;        // when the device got the first sound sample
    double exit = 0;              // when the program had ended
  };

  // Plays the film in a window, watching the device stream as it grows.
  Run PlayInWindow(Player player, const std::string& film) {
    const std::string device = dir_->File("device.raw");
    std::remove(device.c_str());
    // Under the sanitizers a real window leaves allocations of the system's
    // GL driver that the leak checker cannot name (not ours): the players
    // run without it here; the headless tests keep it.
    const std::vector<std::string> env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device,
                                          "LSAN_OPTIONS=detect_leaks=0"};
    std::vector<std::string> args = {film};
    std::string program = ZANTHPLAY_PATH;
    if (player == Player::kZanthScrRing) {
      zthtest::WriteWholeFile(dir_->File("play.zs"),
                              ToBytes("SYSTEMUSEDIRECTSOUND\nSCREENGRAPHICS R 64 48\nANIMATIONPLAY R 0 0 1 0 '" + film + "'\n"));
      program = ZANTHSCR_PATH;
      args = {"play.zs"};
    }
    Run run;
    zthtest::DeviceStreamClock clock(device);
    std::atomic<bool> done{false};
    std::thread player_thread([&] {
      run.result = zthtest::RunProgram(program, args, env, "", dir_->path());
      run.exit = zthtest::DeviceStreamClock::Now();
      done = true;
    });
    while (!done) {
      clock.Watch();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    player_thread.join();
    clock.Watch();
    run.stream = zthtest::ReadBytes(device);
    run.facts = zthtest::Examine16BitMono(run.stream);
    run.soundStart = clock.TimeOfByte(run.facts.firstSound * 2 + 2, kRate * 2);
    return run;
  }

  static std::vector<uint8_t> ToBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

  // The picture keeps the film's rate: from the moment its sound reached the
  // device the program takes the film's length, within 5% (the disk driver
  // runs a little slower than real time, and the sound-timed picture follows
  // it), and a moment to close (half a second at most).
  static void ExpectFilmsLength(const Run& run) {
    ASSERT_GT(run.soundStart, 0);
    const double played = run.exit - run.soundStart;
    EXPECT_GT(played, kFilmSeconds * 0.95) << "the film ended early";
    EXPECT_LT(played, kFilmSeconds * 1.05 + 0.5) << "the film ran slow";
    std::printf("played %.3f s from the first sound to the program's end\n", played);
  }

  static zthtest::TempDir* dir_;
  static std::vector<uint8_t> tone_;
  static bool made_;
};

zthtest::TempDir* Playback::dir_ = nullptr;
std::vector<uint8_t> Playback::tone_;
bool Playback::made_ = true;

TEST_P(Playback, TheWholeToneReachesTheDeviceWithoutGapsAtTheFilmsRate) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  ASSERT_TRUE(made_) << "ZanthC could not make the films";
  const Case c = GetParam();
  const Run run = PlayInWindow(c.player, FilmName(c.film));
  const zthtest::ProgramResult& r = run.result;
  const std::vector<uint8_t>& stream = run.stream;
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const DeviceStreamFacts& f = run.facts;
  ASSERT_TRUE(f.anySound) << "no sound reached the device (" << stream.size() << " bytes)";

  const size_t toneSamples = tone_.size() / 2;
  EXPECT_LE(f.longestGap, kGapLimit) << "silence of " << f.longestGap * 1000.0 / kRate << " ms inside the sound, at "
                                     << (f.gapAt - f.firstSound) * 1000.0 / kRate << " ms";
  // The whole track, no more: the sound's span is the tone's length.
  const size_t span = f.lastSound - f.firstSound + 1;
  EXPECT_GE(span + kGapLimit, toneSamples) << "the end of the sound never reached the device";
  EXPECT_LE(span, toneSamples + kGapLimit) << "the sound was stretched by silence";
  if (c.film != Film::kZanthCL3) {
    // Lossless: the device got exactly the tone's samples. The tone begins
    // with a zero sample, which the stream shows as silence.
    ASSERT_GE(stream.size(), (f.firstSound - 1) * 2 + tone_.size());
    EXPECT_TRUE(std::equal(tone_.begin(), tone_.end(), stream.begin() + long((f.firstSound - 1) * 2)))
        << "the device did not get the tone's own samples";
  }
  ExpectFilmsLength(run);
  if (c.player == Player::kZanthPlay) {
    EXPECT_NE(r.out.find("40 frames shown, 0 dropped"), std::string::npos) << r.out;
  }
}

const Case kCases[] = {
    {Player::kZanthPlay, Film::kZanthCLossless, "ZanthPlayZanthCL0"},
    {Player::kZanthPlay, Film::kZanthCL3, "ZanthPlayZanthCL3"},
    {Player::kZanthPlay, Film::kWriterChunkEveryFrame, "ZanthPlayChunkEveryFrame"},
    {Player::kZanthScrRing, Film::kZanthCLossless, "ZanthScrRingZanthCL0"},
    {Player::kZanthScrRing, Film::kZanthCL3, "ZanthScrRingZanthCL3"},
    {Player::kZanthScrRing, Film::kWriterChunkEveryFrame, "ZanthScrRingChunkEveryFrame"},
};

INSTANTIATE_TEST_SUITE_P(Films, Playback, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A film whose sound ends after a second keeps its frame period to the last
// frame instead of rushing through the rest.
TEST_F(Playback, AFilmWhoseSoundEndsEarlyKeepsItsRate) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  zthtest::WriteWholeFile(dir_->File("short.zth"), zthtest::EncodeMovie(BarMovie(TonePcm(1.0))));
  const Run run = PlayInWindow(Player::kZanthPlay, "short.zth");
  const zthtest::ProgramResult& r = run.result;
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ASSERT_TRUE(run.facts.anySound);
  ExpectFilmsLength(run);
  EXPECT_NE(r.out.find("40 frames shown, 0 dropped"), std::string::npos) << r.out;
}

// Without a sound device (here: an SDL audio driver that does not exist) the
// tracks do not open and the film plays silently, timed by the clock: all
// frames at their rate, and nothing pretends to play the sound.
TEST_F(Playback, WithoutASoundDeviceTheFilmPlaysSilentlyByTheClock) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  const std::string capture = dir_->File("capture.wav");
  const auto start = std::chrono::steady_clock::now();
  const zthtest::ProgramResult r = zthtest::RunProgram(
      ZANTHPLAY_PATH, {"writer.zth"},
      {"SDL_AUDIODRIVER=no-such-driver", "ZANTHER_DEBUG=1", "ZANTH_AUDIO_CAPTURE=" + capture, "LSAN_OPTIONS=detect_leaks=0"},
      "", dir_->path());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("No sound device - the file plays without its sound"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("40 frames shown, 0 dropped"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(capture)) << "a stand-in played the sound";
  EXPECT_GT(seconds, kFilmSeconds * 0.95);
}

}  // namespace
