// What every PCM output (platform/pcm_output.h) keeps to, run against each of
// them: the headless writer, whose capture file holds what it took, and an
// SDL device on SDL's disk driver, which writes exactly what the device is
// given, silence included, at close to real time to a file.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/audio_sdl.h"
#include "platform/backend.h"
#include "platform/pcm_output.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_file.h"

namespace {

using namespace std::chrono_literals;

// Gives `frames` frames of a recognisable sound, as many as asked at a
// time, and then nothing. No sample is 0, so silence tells apart from it.
class PatternSource final : public platform::PcmSource {
 public:
  PatternSource(int channels, size_t frames) : samples_(frames * static_cast<size_t>(channels)), channels_(channels) {
    uint32_t s = 12345;
    for (int16_t& v : samples_) {
      s = s * 1103515245u + 12345u;
      v = static_cast<int16_t>((s >> 16) % 20000 + 1);
      if (s & 0x80000000u) v = static_cast<int16_t>(-v);
    }
  }

  size_t Render(int16_t* out, size_t frames) override {
    const size_t total = samples_.size() / static_cast<size_t>(channels_);
    const size_t n = std::min(frames, total - given);
    std::copy_n(samples_.begin() + static_cast<long>(given * channels_), n * channels_, out);
    given += n;
    return n;
  }

  bool Exhausted() const { return given.load() * channels_ == samples_.size(); }
  const std::vector<int16_t>& Samples() const { return samples_; }
  std::atomic<size_t> given{0};

 private:
  std::vector<int16_t> samples_;
  int channels_;
};

std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return samples;
}

struct Subject {
  bool sdl;
  const char* name;
};

const Subject kSubjects[] = {{false, "Headless"}, {true, "Sdl"}};

class PcmOutputContract : public testing::TestWithParam<Subject> {
 protected:
  void SetUp() override {
    setenv("ZANTH_AUDIO_CAPTURE", dir_.File("capture.wav").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir_.File("device.raw").c_str(), 1);
    if (GetParam().sdl && !platform::SdlAudioAvailable()) GTEST_SKIP() << "SDL has no disk audio driver here";
  }
  void TearDown() override {
    if (GetParam().sdl) platform::ShutdownBackend();
    unsetenv("ZANTH_AUDIO_CAPTURE");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    platform::CloseAudioCaptures();
  }

  // Opens the output under test for `source`.
  std::unique_ptr<platform::PcmOutput> Open(const platform::PcmFormat& format, platform::PcmSource& source) {
    if (!GetParam().sdl) return platform::OpenHeadlessPcmOutput(format, source, "test", "contract");
    std::string error;
    auto output = platform::OpenSdlPcmOutput(format, source, &error);
    if (!output) ADD_FAILURE() << "no SDL audio device on the disk driver: " << error;
    return output;
  }

  // The samples the device got, once the output is closed: the disk
  // driver's file, silence included, or the headless writer's capture.
  std::vector<int16_t> DeviceSamples(const platform::PcmFormat& format) {
    if (GetParam().sdl) return Samples16(zthtest::ReadBytes(dir_.File("device.raw")));
    platform::CloseAudioCaptures();
    const zthtest::WavFile wav =
        zthtest::ReadWav(platform::NamedCapturePath(dir_.File("capture.wav"), "test", "contract"));
    EXPECT_EQ(wav.rate, format.sampleRate);
    EXPECT_EQ(wav.channels, format.channels);
    EXPECT_EQ(wav.bits, 16);
    return Samples16(wav.data);
  }

  zthtest::TempDir dir_{"zanth_pcm_contract"};
};

// Counts the frames it gives; gives as many as asked.
class CountingSource final : public platform::PcmSource {
 public:
  size_t Render(int16_t* out, size_t frames) override {
    for (size_t i = 0; i < 2 * frames; ++i) out[i] = 1000;
    given += frames;
    return frames;
  }
  std::atomic<uint64_t> given{0};
};

TEST_P(PcmOutputContract, PullsOnlyWhileStartedAndAtAboutTheRealRate) {
  CountingSource source;
  auto output = Open({44100, 2}, source);
  ASSERT_TRUE(output);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(source.given.load(), 0u) << "an output that was never started pulled sound";

  output->Start();
  const auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(500ms);
  const uint64_t given = source.given.load();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // About the real rate: a device may take a buffer ahead, a busy machine may lag.
  EXPECT_GT(given, uint64_t(0.3 * 44100));
  EXPECT_LT(given, uint64_t((seconds + 0.5) * 44100));

  output->Stop();
  const uint64_t atStop = source.given.load();
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(source.given.load(), atStop) << "a stopped output pulled sound";
}

TEST_P(PcmOutputContract, TheLockKeepsTheSourceStill) {
  CountingSource source;
  auto output = Open({44100, 2}, source);
  ASSERT_TRUE(output);
  output->Start();
  std::this_thread::sleep_for(100ms);
  output->Lock();
  const uint64_t locked = source.given.load();
  std::this_thread::sleep_for(150ms);
  const uint64_t later = source.given.load();
  output->Unlock();
  EXPECT_EQ(later, locked) << "the source was pulled while the lock was held";
  std::this_thread::sleep_for(150ms);
  EXPECT_GT(source.given.load(), later);
  // Closed while it pulls: nothing is pulled afterwards.
  output.reset();
  const uint64_t closed = source.given.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(source.given.load(), closed);
}

// The device gets every frame the source gave once, in order, in the
// output's format, and nothing else but silence: before the start, while
// stopped, and after the source ran out.
TEST_P(PcmOutputContract, TheDeviceGetsEveryFrameOnceInOrderAndOtherwiseSilence) {
  const platform::PcmFormat formats[] = {{44100, 2}, {22050, 1}};
  for (const platform::PcmFormat& format : formats) {
    SCOPED_TRACE(std::to_string(format.sampleRate) + " Hz, " + std::to_string(format.channels) + " channels");
    PatternSource source(format.channels, format.sampleRate * 4 / 10);  // 0.4 s
    auto output = Open(format, source);
    ASSERT_TRUE(output);
    output->Start();
    std::this_thread::sleep_for(150ms);
    output->Stop();  // a pause inside the sound
    const size_t atStop = source.given.load();
    std::this_thread::sleep_for(100ms);
    output->Start();
    for (int wait = 0; wait < 300 && !source.Exhausted(); ++wait) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(source.Exhausted()) << "the output stopped taking sound";
    ASSERT_GT(atStop, 0u);
    ASSERT_LT(atStop, source.given.load()) << "the pause was not inside the sound";
    std::this_thread::sleep_for(100ms);  // the device plays on in silence
    output->Stop();
    output.reset();

    std::vector<int16_t> heard = DeviceSamples(format);
    heard.erase(std::remove(heard.begin(), heard.end(), int16_t{0}), heard.end());
    EXPECT_TRUE(heard == source.Samples()) << "the device got " << heard.size() << " samples of sound, the source gave "
                                           << source.Samples().size();
    platform::CloseAudioCaptures();  // the next format starts its capture anew
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, PcmOutputContract, testing::ValuesIn(kSubjects),
                         [](const testing::TestParamInfo<Subject>& info) { return std::string(info.param.name); });

}  // namespace
