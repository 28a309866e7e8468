// What every sound output of the multimedia devices keeps to, run against
// each of them: the headless writer and an SDL device (SDL's dummy driver,
// which takes sound at its real rate without hardware).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/mci_sound_output.h"

namespace {

using namespace std::chrono_literals;

// Counts the frames it gives; gives as many as asked.
class CountingSource final : public platform::MciSoundSource {
 public:
  size_t Render(int16_t* out, size_t frames) override {
    for (size_t i = 0; i < 2 * frames; ++i) out[i] = 1000;
    given += frames;
    return frames;
  }
  std::atomic<uint64_t> given{0};
};

using OutputMaker =
    std::function<std::unique_ptr<platform::MciSoundOutput>(const platform::MciSoundFormat&, platform::MciSoundSource&)>;

class MciOutputContract : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    unsetenv("ZANTH_AUDIO_CAPTURE");
    if (GetParam() == "sdl") {
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      std::string error;
      output_ = platform::OpenMciSdlOutput(format_, source_, &error);
      if (!output_) GTEST_SKIP() << "SDL has no audio driver here: " << error;
    } else {
      output_ = platform::OpenMciHeadlessOutput(format_, source_, "contract");
    }
  }
  void TearDown() override {
    output_.reset();
    if (GetParam() == "sdl") {
      platform::ShutdownBackend();
      unsetenv("SDL_AUDIODRIVER");
    }
  }

  platform::MciSoundFormat format_{44100, 2};
  CountingSource source_;
  std::unique_ptr<platform::MciSoundOutput> output_;
};

TEST_P(MciOutputContract, PullsOnlyWhileStartedAndAtAboutTheRealRate) {
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(source_.given.load(), 0u) << "an output that was never started pulled sound";

  output_->Start();
  const auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(500ms);
  const uint64_t given = source_.given.load();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // About the real rate: a device may take a buffer ahead, a busy machine may lag.
  EXPECT_GT(given, uint64_t(0.3 * 44100));
  EXPECT_LT(given, uint64_t((seconds + 0.5) * 44100));

  output_->Stop();
  const uint64_t atStop = source_.given.load();
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(source_.given.load(), atStop) << "a stopped output pulled sound";
}

TEST_P(MciOutputContract, TheLockKeepsTheSourceStill) {
  output_->Start();
  std::this_thread::sleep_for(100ms);
  output_->Lock();
  const uint64_t locked = source_.given.load();
  std::this_thread::sleep_for(150ms);
  const uint64_t later = source_.given.load();
  output_->Unlock();
  EXPECT_EQ(later, locked) << "the source was pulled while the lock was held";
  std::this_thread::sleep_for(150ms);
  EXPECT_GT(source_.given.load(), later);
  // Closed while it pulls: nothing is pulled afterwards.
  output_.reset();
  const uint64_t closed = source_.given.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(source_.given.load(), closed);
}

INSTANTIATE_TEST_SUITE_P(Outputs, MciOutputContract, testing::Values("headless", "sdl"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
