// What every sound back-end keeps to (platform/sound_backend.h), held against
// each of them: the headless stand-in on a test clock, both SDL back-ends on
// SDL's disk driver (which writes exactly what the device is given, at close
// to real time, to a file), and the test fake. What a back-end played comes
// from the sound capture (ZANTH_AUDIO_CAPTURE), the fake's from what it took;
// what the SDL device received, silence included, from the disk driver's file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "decoder/clock.h"
#include "platform/audio_capture.h"
#include "platform/audio_headless.h"
#include "platform/audio_sdl.h"
#include "platform/sound_backend.h"
#include "platform/time.h"
#include "tests/support/backend_track.h"
#include "tests/support/fake_backend.h"
#include "tests/support/run_program.h"
#include "tests/support/wav_file.h"

namespace {

using platform::SoundBackend;
using zthtest::BackendTestTrack;

uint32_t gNowMs = 0;
uint32_t TestClock() { return gNowMs; }

enum class Kind { kHeadless, kSdl, kSdlRing, kFake };

struct Subject {
  Kind kind;
  const char* name;
};

const Subject kSubjects[] = {
    {Kind::kHeadless, "Headless"},
    {Kind::kSdl, "SdlBlocks"},
    {Kind::kSdlRing, "SdlRing"},
    {Kind::kFake, "Fake"},
};

// A recognisable byte sequence: no run of it repeats within the lengths used.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t s = seed;
  for (auto& b : v) {
    s = s * 1103515245u + 12345u;
    b = static_cast<uint8_t>(s >> 16);
  }
  return v;
}

class BackendContract : public testing::TestWithParam<Subject> {
 protected:
  void SetUp() override {
    gNowMs = 5000;
    ZanthSetClockSourceForTesting(&TestClock);
    dir_ = std::filesystem::temp_directory_path() /
           ("zanth_contract_" + std::to_string(getpid()) + "_" + GetParam().name);
    std::filesystem::create_directories(dir_);
    setenv("ZANTH_AUDIO_CAPTURE", (dir_ / "played.wav").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir_ / "device.raw").c_str(), 1);
    switch (GetParam().kind) {
      case Kind::kHeadless:
        backend_ = &platform::HeadlessSoundBackend(&ZanthMilliseconds);
        break;
      case Kind::kSdl:
      case Kind::kSdlRing:
        if (!platform::SdlAudioAvailable()) GTEST_SKIP() << "SDL has no audio driver here";
        backend_ = GetParam().kind == Kind::kSdl ? &platform::SdlSoundBackend() : &platform::SdlRingSoundBackend();
        break;
      case Kind::kFake:
        fakesound::Clear();
        backend_ = &fakesound::Table();
        break;
    }
  }
  void TearDown() override {
    ZanthSetClockSourceForTesting(nullptr);
    unsetenv("ZANTH_AUDIO_CAPTURE");
    unsetenv("SDL_DISKAUDIOFILE");
    platform::CloseAudioCaptures();
    std::filesystem::remove_all(dir_);
  }

  bool RealTime() const { return GetParam().kind == Kind::kSdl || GetParam().kind == Kind::kSdlRing; }

  // Lets `ms` of playing time pass, servicing on the way as the decoder would.
  void Let(BackendTestTrack& track, uint32_t ms) {
    for (uint32_t step = 0; step < ms; step += 10) {
      backend_->service();
      if (RealTime()) {
        platform::SleepMs(10);
      } else if (GetParam().kind == Kind::kFake) {
        fakesound::Take(track.t.trackIndex, track.t.format.BytesPerSecond() / 100);
      } else {
        gNowMs += 10;
      }
    }
    backend_->service();
  }

  // Lets the track play until its position reaches `target` (a few seconds
  // of playing time at most); checks on the way that the position never
  // decreases and never passes what was taken from the ring.
  uint64_t PlayUntil(BackendTestTrack& track, uint64_t written, uint64_t target) {
    uint64_t now = CheckPosition(track, written);
    for (int step = 0; step < 400 && now < target; ++step) {
      Let(track, 10);
      now = CheckPosition(track, written);
    }
    return now;
  }

  uint64_t CheckPosition(BackendTestTrack& track, uint64_t written) {
    const uint64_t now = backend_->playedPosition(&track.t);
    EXPECT_GE(now, lastPosition_) << "the played position went back";
    EXPECT_LE(now, written - track.t.fill.load()) << "played more than was taken from the ring";
    lastPosition_ = now;
    return now;
  }

  // What the device played of track 0, once the track is closed.
  std::vector<uint8_t> Played() {
    if (GetParam().kind == Kind::kFake) return fakesound::Taken(0);
    platform::CloseAudioCaptures();
    return zthtest::ReadWav((dir_ / "played.wav").string()).data;
  }

  // What the device received once the track is closed, silence included: the
  // disk driver's file for the SDL back-ends; the others give the device
  // nothing but the sound they play.
  std::vector<uint8_t> DeviceStream() {
    if (!RealTime()) return Played();
    return zthtest::ReadBytes((dir_ / "device.raw").string());
  }

  const SoundBackend* backend_ = nullptr;
  uint64_t lastPosition_ = 0;
  std::filesystem::path dir_;
};

TEST_P(BackendContract, RefusesFormatsNoDeviceCanPlay) {
  BackendTestTrack zeroRate(0, 1, 8), threeChannels(22050, 3, 16), twelveBits(22050, 1, 12);
  EXPECT_FALSE(backend_->open(&zeroRate.t, 0));
  EXPECT_FALSE(backend_->open(&threeChannels.t, 0));
  EXPECT_FALSE(backend_->open(&twelveBits.t, 0));
}

TEST_P(BackendContract, PlaysTheRingInOrderCountsItAndAsksForPrimingWhenDry) {
  BackendTestTrack track(8000, 1, 8, 0, 16384);
  ASSERT_TRUE(backend_->open(&track.t, 0));
  EXPECT_EQ(backend_->playedPosition(&track.t), 0u);
  const std::vector<uint8_t> sound = Pattern(5000, 1);
  // Fed in pieces as the ring empties, some of them odd.
  size_t written = 0;
  for (int step = 0; step < 400 && written < sound.size(); ++step) {
    if (track.t.fill.load() < 2000) {
      const size_t n = std::min<size_t>(sound.size() - written, 2999);
      track.Write(std::vector<uint8_t>(sound.begin() + written, sound.begin() + written + n));
      written += n;
    }
    CheckPosition(track, written);
    Let(track, 20);
  }
  ASSERT_EQ(written, sound.size());
  EXPECT_EQ(PlayUntil(track, written, written), written);
  // Within a second (a block padded with silence may still be playing).
  track.t.needsPriming = false;
  for (int step = 0; step < 100 && !track.t.needsPriming.load(); ++step) Let(track, 10);
  EXPECT_TRUE(track.t.needsPriming.load()) << "a device that ran dry asks for priming";
  EXPECT_EQ(backend_->playedPosition(&track.t), written);
  backend_->close(&track.t);
  EXPECT_EQ(Played(), sound);
}

// Start-up is not running dry: a device that waits for its first sound asks
// for no priming, and sound fed ahead of the device, as the decoder feeds it,
// reaches the device whole, with no silence put inside it.
TEST_P(BackendContract, WaitsForItsFirstSoundAndPlaysItWithoutGaps) {
  BackendTestTrack track(8000, 1, 8, 0, 16384);
  ASSERT_TRUE(backend_->open(&track.t, 0));
  Let(track, 300);
  EXPECT_FALSE(track.t.needsPriming.load()) << "a device that never had sound asked for priming";
  const std::vector<uint8_t> sound = Pattern(12000, 5);  // 1.5 s
  size_t written = 0;
  for (int step = 0; step < 400 && written < sound.size(); ++step) {
    // The decoder keeps about a second ahead, in frames of 40 ms.
    while (written < sound.size() && track.t.fill.load() < 8000) {
      const size_t n = std::min<size_t>(sound.size() - written, 320);
      track.Write(std::vector<uint8_t>(sound.begin() + written, sound.begin() + written + n));
      written += n;
    }
    EXPECT_FALSE(track.t.needsPriming.load()) << "asked for priming with sound queued, after " << written;
    Let(track, 20);
  }
  ASSERT_EQ(written, sound.size());
  EXPECT_EQ(PlayUntil(track, written, written), written);
  backend_->close(&track.t);
  const std::vector<uint8_t> stream = DeviceStream();
  const auto start = std::search(stream.begin(), stream.end(), sound.begin(), sound.begin() + 64);
  ASSERT_NE(start, stream.end()) << "the sound never reached the device";
  ASSERT_GE(static_cast<size_t>(stream.end() - start), sound.size()) << "the device stream ends inside the sound";
  EXPECT_TRUE(std::equal(sound.begin(), sound.end(), start)) << "the device did not get the sound whole and in order";
}

TEST_P(BackendContract, StopHoldsNothingAndStartGoesOnWithTheFirstByteNotPlayed) {
  BackendTestTrack track(8000, 1, 8, 0, 16384);
  ASSERT_TRUE(backend_->open(&track.t, 0));
  const std::vector<uint8_t> sound = Pattern(4000, 2);
  track.Write(sound);
  Let(track, 150);
  backend_->stop(&track.t);
  // Nothing is held by the device: played + queued is all that was written.
  const uint64_t atStop = backend_->playedPosition(&track.t);
  EXPECT_EQ(atStop + track.t.fill.load(), sound.size());
  Let(track, 200);
  EXPECT_EQ(backend_->playedPosition(&track.t), atStop) << "a stopped track plays nothing";
  EXPECT_EQ(atStop + track.t.fill.load(), sound.size());

  ASSERT_TRUE(backend_->start(&track.t));
  EXPECT_EQ(PlayUntil(track, sound.size(), sound.size()), sound.size());
  backend_->close(&track.t);
  // Every byte once, in order: none played twice, none lost.
  EXPECT_EQ(Played(), sound);
}

TEST_P(BackendContract, ResetCountsFromZeroAndDropsWhatTheDeviceHeld) {
  BackendTestTrack track(8000, 1, 8, 0, 16384);
  ASSERT_TRUE(backend_->open(&track.t, 0));
  const std::vector<uint8_t> first = Pattern(4000, 3), second = Pattern(1200, 4);
  track.Write(first);
  Let(track, 100);
  backend_->reset(&track.t);
  lastPosition_ = 0;
  EXPECT_EQ(track.t.fill.load(), 0u) << "reset drops the queued sound";
  EXPECT_EQ(track.t.readPos, track.t.ringStart + track.writeAt);
  EXPECT_EQ(backend_->playedPosition(&track.t), 0u);
  track.Write(second);
  EXPECT_EQ(PlayUntil(track, second.size(), second.size()), second.size());
  backend_->close(&track.t);
  // Some of the first sound, from its start, then all of the second.
  const std::vector<uint8_t> played = Played();
  ASSERT_GE(played.size(), second.size());
  const size_t head = played.size() - second.size();
  ASSERT_LE(head, first.size());
  EXPECT_TRUE(std::equal(played.begin(), played.begin() + static_cast<long>(head), first.begin()));
  EXPECT_TRUE(std::equal(played.begin() + static_cast<long>(head), played.end(), second.begin()));
}

TEST_P(BackendContract, PositionGoesOnPastFourGiB) {
  if (RealTime()) GTEST_SKIP() << "4 GiB take hours on a real-time device";
  unsetenv("ZANTH_AUDIO_CAPTURE");
  // 500 kHz 16-bit stereo: 2 MB per second of the test clock; the ring's
  // bytes are not looked at, only counted.
  BackendTestTrack track(500000, 2, 16, 0, 4u << 20);
  ASSERT_TRUE(backend_->open(&track.t, 0));
  uint64_t written = 0, last = 0;
  while (last < (uint64_t{1} << 32) + (8u << 20)) {
    const uint32_t room = static_cast<uint32_t>(track.ring.size()) - track.t.fill.load();
    track.t.fill += room;
    written += room;
    if (GetParam().kind == Kind::kFake) {
      fakesound::Drop(0, 4000000);
    } else {
      backend_->service();
      gNowMs += 2000;
    }
    const uint64_t now = backend_->playedPosition(&track.t);
    ASSERT_GE(now, last);
    ASSERT_EQ(now + track.t.fill.load(), written);
    last = now;
  }
  backend_->close(&track.t);
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendContract, testing::ValuesIn(kSubjects),
                         [](const testing::TestParamInfo<Subject>& info) { return std::string(info.param.name); });

}  // namespace
