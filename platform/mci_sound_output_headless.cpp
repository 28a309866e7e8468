// The headless writer of the multimedia devices: takes sound from its source
// at the real rate by the clock, without a device, and writes it to the
// capture file when ZANTH_AUDIO_CAPTURE is set.

#include <sndfile.h>

#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mci_sound_output.h"

namespace platform {
namespace {

// 16 hexadecimal digits of the FNV-1a hash of `text`.
std::string HashDigits(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

using Clock = std::chrono::steady_clock;

// A capture file, kept open for the rest of the run so that a device opened
// again under the same name appends to it.
struct CaptureFile {
  SNDFILE* file = nullptr;
  MciSoundFormat format;
  ~CaptureFile() {
    if (file) sf_close(file);
  }
};

std::mutex& CapturesMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::shared_ptr<CaptureFile>>& Captures() {
  static std::map<std::string, std::shared_ptr<CaptureFile>> captures;
  return captures;
}

std::shared_ptr<CaptureFile> OpenCapture(const MciSoundFormat& format, const std::string& name) {
  const char* base = std::getenv("ZANTH_AUDIO_CAPTURE");
  if (!base || !*base) return nullptr;
  const std::string path = MciCapturePath(base, name);
  std::lock_guard<std::mutex> lock(CapturesMutex());
  auto& captures = Captures();
  auto it = captures.find(path);
  if (it != captures.end()) {
    if (it->second->format.sampleRate == format.sampleRate && it->second->format.channels == format.channels)
      return it->second;
    captures.erase(it);
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(format.sampleRate);
  info.channels = format.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "Cannot write sound capture %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return nullptr;
  }
  // The header follows every write, so the file is whole at any moment.
  sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  auto capture = std::make_shared<CaptureFile>();
  capture->file = file;
  capture->format = format;
  captures[path] = capture;
  return capture;
}

class HeadlessOutput final : public MciSoundOutput {
 public:
  HeadlessOutput(const MciSoundFormat& format, MciSoundSource& source, std::shared_ptr<CaptureFile> capture)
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
      if (got > 0 && capture_) sf_writef_short(capture_->file, buffer_.data(), static_cast<sf_count_t>(got));
      framesTaken_ += want;
      if (got < want) framesTaken_ = due;
    }
  }

  static constexpr size_t kChunkFrames = 4096;

  MciSoundFormat format_;
  MciSoundSource& source_;
  std::shared_ptr<CaptureFile> capture_;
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

std::string MciCapturePath(const std::string& path, const std::string& name) {
  std::string safe;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  const size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  const std::string head = path.substr(0, dot) + "_mci_";
  const std::string tail = path.substr(dot);
  const size_t fixedBytes = head.size() - (slash == std::string::npos ? 0 : slash + 1) + tail.size();
  const bool fits = fixedBytes + safe.size() <= NAME_MAX;
  if (fits && safe == name) return head + safe + tail;
  const std::string hash = "." + HashDigits(name);
  const size_t room = NAME_MAX > fixedBytes + hash.size() ? NAME_MAX - fixedBytes - hash.size() : 0;
  if (safe.size() > room) safe.resize(room);
  return head + safe + hash + tail;
}

std::unique_ptr<MciSoundOutput> OpenMciHeadlessOutput(const MciSoundFormat& format, MciSoundSource& source,
                                                      const std::string& name) {
  return std::make_unique<HeadlessOutput>(format, source, OpenCapture(format, name));
}

}  // namespace platform
