/*
 * Drives the headless sound backend with a fake millisecond clock. Each test moves g_nowMs by hand
 * and calls service, then checks through playedPosition, fill and readPos how many bytes the
 * backend took from a test track's ring. Playback takes whole sample frames at the track's byte
 * rate from the service that first sees queued sound. Stop freezes playback, reset drops the
 * queue, and running dry raises needsPriming. A capture environment variable makes the backend
 * also write what it takes to WAV files, and the last test checks which backend the table
 * installs.
 */
#include "platform/audio_headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "decoder/clock.h"
#include "decoder/sound_backend.h"
#include "platform/audio_capture.h"
#include "tests/support/backend_track.h"
#include "tests/support/wav_file.h"

namespace zanth {
namespace {

// The only time the backend sees; tests move it forward explicitly, so byte counts come out exact.
uint32_t g_nowMs = 0;
uint32_t FakeClock() { return g_nowMs; }

using Track = zthtest::BackendTestTrack;

class HeadlessBackend : public testing::Test {
 protected:
  void SetUp() override {
    // Every test starts at the same nonzero time, and the capture variable is cleared so that no
    // test writes files unless it sets it.
    g_nowMs = 1000;
    ZanthSetClockSourceForTesting(&FakeClock);
    unsetenv("ZANTH_AUDIO_CAPTURE");
  }
  void TearDown() override {
    // Restores the real clock and closes any capture files a test opened.
    ZanthSetClockSourceForTesting(nullptr);
    unsetenv("ZANTH_AUDIO_CAPTURE");
    platform::CloseAudioCaptures();
  }
  // Built with the fixture, before SetUp runs; it is given ZanthMilliseconds, and the tests rely
  // on that reading the clock source SetUp installs.
  const SoundBackend& backend = platform::HeadlessSoundBackend(&ZanthMilliseconds);
};

TEST_F(HeadlessBackend, ConsumesWholeSampleFramesAtTheByteRate) {
  struct Case {
    uint32_t rate;
    uint16_t channels, bits;
    uint32_t ms, expected;
  } cases[] = {
      {22050, 2, 16, 10, 880},   // 882 bytes due, rounded down to whole 4-byte frames
      {22050, 2, 16, 50, 4408},  // 4410 -> 4408
      {11025, 1, 8, 7, 77},      // 77.175
      {44100, 1, 16, 3, 264},    // 264.6
      {8000, 2, 8, 1000, 16000},
  };
  // Bytes due are rate x channels x bytes per sample x ms / 1000, floored to a whole frame: 22050
  // Hz 16-bit stereo is 88.2 bytes per ms, so 10 ms gives 882, floored to 880 for 4-byte frames.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz x" << c.channels << " " << c.bits << "-bit, " << c.ms << " ms");
    Track track(c.rate, c.channels, c.bits, 0, 32768);
    ASSERT_TRUE(backend.open(&track.t, 0));
    track.WriteCount(20000);
    backend.service();  // starts playing now
    g_nowMs += c.ms;
    backend.service();
    // Bytes played, fill left and read pointer must all move by the same count.
    EXPECT_EQ(backend.playedPosition(&track.t), c.expected);
    EXPECT_EQ(track.t.fill.load(), 20000 - c.expected);
    EXPECT_EQ(track.t.readPos, track.t.ringStart + c.expected);
    EXPECT_FALSE(track.t.needsPriming.load());
    backend.close(&track.t);
  }
}

TEST_F(HeadlessBackend, RunsDryAsksForPrimingAndRestartsWhenSoundArrives) {
  Track track(44100, 1, 8);  // 44.1 bytes per ms
  ASSERT_TRUE(backend.open(&track.t, 0));
  backend.service();
  g_nowMs += 300;
  backend.service();
  // Waiting for its first sound is not running dry.
  EXPECT_FALSE(track.t.needsPriming.load());

  track.WriteCount(1000);
  backend.service();
  g_nowMs += 10;
  // playedPosition follows the clock without another service: 10 ms at 44.1 bytes per ms is 441.
  EXPECT_EQ(backend.playedPosition(&track.t), 441u);
  EXPECT_FALSE(track.t.needsPriming.load());
  g_nowMs += 100;  // 4410 due, only 559 more there
  backend.service();
  EXPECT_EQ(backend.playedPosition(&track.t), 1000u);
  EXPECT_EQ(track.t.fill.load(), 0u);
  // Running out of queued sound raises needsPriming; the test clears it to watch for the next
  // time.
  EXPECT_TRUE(track.t.needsPriming.load());
  track.t.needsPriming = false;

  // Sound arriving later starts a new span: the gap is not made up.
  g_nowMs += 500;
  track.WriteCount(2000);
  backend.service();
  // Only the 20 ms since this service count, 20 x 44.1 = 882; the 500 ms before the write add
  // nothing.
  g_nowMs += 20;
  EXPECT_EQ(backend.playedPosition(&track.t), 1000u + 882u);
  EXPECT_FALSE(track.t.needsPriming.load());
  // The ring wraps: 8192 bytes, reading continues past the end.
  backend.close(&track.t);
}

TEST_F(HeadlessBackend, StopStartAndReset) {
  Track track(10000, 1, 8);  // 10 bytes per ms
  ASSERT_TRUE(backend.open(&track.t, 0));
  track.WriteCount(6000);
  backend.service();
  g_nowMs += 100;
  backend.stop(&track.t);  // plays up to the stop, then freezes
  EXPECT_EQ(backend.playedPosition(&track.t), 1000u);
  g_nowMs += 300;
  // Time passing while stopped neither plays nor drains: 6000 - 1000 = 5000 stay queued.
  backend.service();
  EXPECT_EQ(backend.playedPosition(&track.t), 1000u);
  EXPECT_EQ(track.t.fill.load(), 5000u);

  ASSERT_TRUE(backend.start(&track.t));
  backend.service();
  g_nowMs += 50;
  // Playback resumes from this service: 50 ms at 10 bytes per ms adds 500.
  EXPECT_EQ(backend.playedPosition(&track.t), 1500u);

  backend.reset(&track.t);  // drops the queued 4500 bytes
  EXPECT_EQ(backend.playedPosition(&track.t), 0u);
  EXPECT_EQ(track.t.fill.load(), 0u);
  track.WriteCount(1000);  // restarts playing from here
  backend.service();
  g_nowMs += 20;
  // Position counts from 0 after reset: 20 ms gives 200 of the 1000 new bytes.
  EXPECT_EQ(backend.playedPosition(&track.t), 200u);
  EXPECT_EQ(track.t.fill.load(), 800u);
  backend.close(&track.t);
}

TEST_F(HeadlessBackend, PositionNeverDecreasesAndMatchesTheBytesTaken) {
  Track a(22050, 2, 16, 0), b(11025, 1, 8, 1);
  ASSERT_TRUE(backend.open(&a.t, 0));
  ASSERT_TRUE(backend.open(&b.t, 0));
  std::mt19937 rng(3);
  uint64_t lastA = 0, lastB = 0, writtenA = 0, writtenB = 0;
  for (int step = 0; step < 2000; ++step) {
    g_nowMs += rng() % 40;
    if (rng() % 3 == 0 && a.t.fill.load() < 4000) {
      // Track a writes whole 4-byte frames only.
      const uint32_t n = 4 * (rng() % 500);
      a.WriteCount(n);
      writtenA += n;
    }
    if (rng() % 3 == 0 && b.t.fill.load() < 4000) {
      const uint32_t n = rng() % 700;
      b.WriteCount(n);
      writtenB += n;
    }
    // Service runs on only some steps, so the position must stay consistent between services too.
    if (rng() % 2) backend.service();
    const uint64_t pa = backend.playedPosition(&a.t), pb = backend.playedPosition(&b.t);
    ASSERT_GE(pa, lastA);
    ASSERT_GE(pb, lastB);
    // Every byte written is either played or still queued.
    ASSERT_EQ(pa + a.t.fill.load(), writtenA);
    ASSERT_EQ(pb + b.t.fill.load(), writtenB);
    lastA = pa;
    lastB = pb;
  }
  EXPECT_GT(lastA, 100000u);
  backend.close(&a.t);
  backend.close(&b.t);
  backend.service();  // no tracks linked any more
}

TEST_F(HeadlessBackend, RejectsFormatsItCannotPlay) {
  // A rate of 0, three channels and 12-bit samples are each refused at open.
  Track zeroRate(0, 1, 8), threeChannels(22050, 3, 16), twelveBits(22050, 1, 12);
  EXPECT_FALSE(backend.open(&zeroRate.t, 0));
  EXPECT_FALSE(backend.open(&threeChannels.t, 0));
  EXPECT_FALSE(backend.open(&twelveBits.t, 0));
}

using zthtest::ReadWav;

TEST_F(HeadlessBackend, CapturesWhatItPlaysToWavFiles) {
  // A nonzero track number goes before the extension as _N; a dot in a directory name is no
  // extension, and a path without one just gets the suffix.
  EXPECT_EQ(platform::AudioCapturePath("out.wav", 0), "out.wav");
  EXPECT_EQ(platform::AudioCapturePath("/tmp/a.b/out.wav", 2), "/tmp/a.b/out_2.wav");
  EXPECT_EQ(platform::AudioCapturePath("/tmp/a.b/out", 1), "/tmp/a.b/out_1");

  // Named after the process id, so parallel runs keep their captures apart.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zanth_capture_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "sound.wav").string();
  setenv("ZANTH_AUDIO_CAPTURE", path.c_str(), 1);

  // The last Track argument picks the capture file: track 0 writes sound.wav, track 3 writes
  // sound_3.wav.
  Track mono(8000, 1, 8, 0), stereo(16000, 2, 16, 3);
  ASSERT_TRUE(backend.open(&mono.t, 0));
  ASSERT_TRUE(backend.open(&stereo.t, 0));
  std::vector<uint8_t> monoBytes(1000), stereoBytes(2000);
  for (size_t i = 0; i < monoBytes.size(); ++i) monoBytes[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < stereoBytes.size(); ++i) stereoBytes[i] = static_cast<uint8_t>(i * 13 + 1);
  mono.Write(monoBytes);
  stereo.Write(stereoBytes);
  backend.service();
  g_nowMs += 25;  // mono: 200 bytes; stereo 64000 B/s: 1600 bytes
  backend.service();
  // After 1000 more ms both tracks have played everything written, so each capture holds all its
  // bytes.
  g_nowMs += 1000;  // both run dry
  backend.service();
  backend.close(&mono.t);
  backend.close(&stereo.t);

  // A later file playing track 0 in the same format is appended.
  Track again(8000, 1, 8, 0);
  ASSERT_TRUE(backend.open(&again.t, 0));
  again.Write({1, 2, 3, 4, 5});
  backend.service();
  g_nowMs += 100;
  backend.service();
  backend.close(&again.t);
  platform::CloseAudioCaptures();

  const zthtest::WavFile first = ReadWav(path);
  // Format tag 1 is plain PCM in a WAV header.
  EXPECT_EQ(first.format, 1);
  EXPECT_EQ(first.channels, 1);
  EXPECT_EQ(first.bits, 8);
  EXPECT_EQ(first.rate, 8000u);
  std::vector<uint8_t> expected = monoBytes;
  expected.insert(expected.end(), {1, 2, 3, 4, 5});
  // The later track 0 in the same format appended its five bytes to sound.wav.
  EXPECT_EQ(first.data, expected);

  const zthtest::WavFile second = ReadWav((dir / "sound_3.wav").string());
  EXPECT_EQ(second.channels, 2);
  EXPECT_EQ(second.bits, 16);
  EXPECT_EQ(second.rate, 16000u);
  EXPECT_EQ(second.data, stereoBytes);
  std::filesystem::remove_all(dir);
}

TEST(SoundBackendTable, HeadlessIsTheDefaultAndTheFirstInstallStays) {
  // ZANTH_HEADLESS=1 in every test run.
  const SoundBackend& installed = InstalledSoundBackend();
  EXPECT_STREQ(installed.name, "headless");
  // Reinstalling the installed backend succeeds; a different one is refused and the installed one
  // stays.
  EXPECT_TRUE(InstallSoundBackend(installed));
  static const SoundBackend other = {"other", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_FALSE(InstallSoundBackend(other));
  EXPECT_EQ(&InstalledSoundBackend(), &installed);
}

}  // namespace
}  // namespace zanth
