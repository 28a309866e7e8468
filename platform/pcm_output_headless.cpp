// The headless PCM output: takes sound from its source at the real rate by
// the clock, without a device, and writes it to the output's capture file
// when ZANTH_AUDIO_CAPTURE is set.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/pcm_output.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

class HeadlessOutput final : public PcmOutput {
 public:
  HeadlessOutput(const PcmFormat& format, PcmSource& source, std::shared_ptr<AudioCapture> capture)
      : format_(format), source_(source), capture_(std::move(capture)), thread_([this] { Run(); }) {}

  ~HeadlessOutput() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void Start() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return;
    running_ = true;
    startedAt_ = Clock::now();
    framesTaken_ = 0;
    wake_.notify_all();
  }

  void Stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUp();  // what was due until now has been played
    running_ = false;
  }

  void Lock() override { mutex_.lock(); }
  void Unlock() override { mutex_.unlock(); }
  uint32_t LatencyMs() const override { return 0; }

 private:
  static constexpr auto kPeriod = std::chrono::milliseconds(5);
  static constexpr size_t kChunkFrames = 4096;

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
      if (running_) {
        CatchUp();
        wake_.wait_for(lock, kPeriod);
      } else {
        wake_.wait(lock);  // an output that is not playing costs nothing
      }
    }
  }

  // Takes from the source what is due by the clock. Frames the source could
  // not give are not owed later: the clock runs on, as a device's does.
  void CatchUp() {
    if (!running_) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - startedAt_).count();
    const uint64_t due = static_cast<uint64_t>(elapsed) * format_.sampleRate / 1000000;
    while (framesTaken_ < due) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(due - framesTaken_, kChunkFrames));
      buffer_.resize(want * static_cast<size_t>(format_.channels));
      const size_t got = source_.Render(buffer_.data(), want);
      if (got > 0 && capture_) AudioCaptureWriteSamples(*capture_, buffer_.data(), got * format_.channels);
      framesTaken_ += want;
      if (got < want) framesTaken_ = due;
    }
  }

  PcmFormat format_;
  PcmSource& source_;
  std::shared_ptr<AudioCapture> capture_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool running_ = false;
  Clock::time_point startedAt_;
  uint64_t framesTaken_ = 0;
  std::vector<int16_t> buffer_;
  std::thread thread_;  // last: starts once everything above is set up
};

}  // namespace

std::unique_ptr<PcmOutput> OpenHeadlessPcmOutput(const PcmFormat& format, PcmSource& source,
                                                 const std::string& captureGroup, const std::string& captureName) {
  auto capture = OpenNamedAudioCapture(captureGroup, captureName, format.sampleRate, format.channels);
  return std::make_unique<HeadlessOutput>(format, source, std::move(capture));
}

}  // namespace platform
