#include "platform/audio_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/sndfile_stream.h"

namespace platform {

class AudioCapture {
 public:
  AudioCapture(std::unique_ptr<SndfileStream> stream, SNDFILE* file, uint32_t rate, int channels, int bits)
      : stream_(std::move(stream)), file_(file), rate_(rate), channels_(channels), bits_(bits) {}
  ~AudioCapture() { sf_close(file_); }
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  bool SameFormat(uint32_t rate, int channels, int bits) const {
    return rate == rate_ && channels == channels_ && bits == bits_;
  }

  // Devices that play on threads of their own write from there; two files
  // playing the same track number share the file.
  void Write(const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t frame = static_cast<size_t>(channels_ * bits_ / 8);
    partial_.insert(partial_.end(), bytes, bytes + count);
    const size_t whole = partial_.size() - partial_.size() % frame;
    if (whole == 0) return;
    sf_write_raw(file_, partial_.data(), static_cast<sf_count_t>(whole));
    partial_.erase(partial_.begin(), partial_.begin() + static_cast<long>(whole));
  }

 private:
  std::unique_ptr<SndfileStream> stream_;  // what libsndfile writes; closed after it
  SNDFILE* file_;
  uint32_t rate_;
  int channels_;
  int bits_;
  std::vector<uint8_t> partial_;
  std::mutex mutex_;
};

namespace {

// Open capture files by name; they live until CloseAudioCaptures or exit.
std::map<std::string, std::shared_ptr<AudioCapture>>& Captures() {
  static std::map<std::string, std::shared_ptr<AudioCapture>> captures;
  return captures;
}

}  // namespace

std::string AudioCapturePath(const std::string& path, int trackIndex) {
  if (trackIndex == 0) return path;
  const size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + "_" + std::to_string(trackIndex) + path.substr(dot);
}

std::shared_ptr<AudioCapture> OpenAudioCapture(int trackIndex, uint32_t sampleRate, int channels, int bitsPerSample) {
  const char* base = std::getenv("ZANTH_AUDIO_CAPTURE");
  if (!base || !*base) return nullptr;
  const std::string name = AudioCapturePath(base, trackIndex);
  auto& captures = Captures();
  auto it = captures.find(name);
  if (it != captures.end()) {
    if (it->second->SameFormat(sampleRate, channels, bitsPerSample)) return it->second;
    captures.erase(it);  // closes the old file before it is written anew
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(sampleRate);
  info.channels = channels;
  info.format = SF_FORMAT_WAV | (bitsPerSample == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_U8);
  auto stream = std::make_unique<SndfileStream>();
  stream->fd = OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!stream->fd) {
    std::fprintf(stderr, "Cannot write sound capture %s: System error : %s.\n", name.c_str(), std::strerror(errno));
    return nullptr;
  }
  SNDFILE* file = sf_open_virtual(SndfileStreamIo(), SFM_WRITE, &info, stream.get());
  if (!file) {
    std::fprintf(stderr, "Cannot write sound capture %s: %s\n", name.c_str(), sf_strerror(nullptr));
    return nullptr;
  }
  sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  auto capture = std::make_shared<AudioCapture>(std::move(stream), file, sampleRate, channels, bitsPerSample);
  captures[name] = capture;
  return capture;
}

void AudioCaptureWrite(AudioCapture& capture, const uint8_t* bytes, size_t count) { capture.Write(bytes, count); }

void CloseAudioCaptures() { Captures().clear(); }

}  // namespace platform
