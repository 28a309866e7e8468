#pragma once
// One open multimedia device: its media, its sound output and the state the
// command strings see (mode, position, time format). The output's thread
// renders through Render; every other member runs on the interpreter's thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pcm_output.h"
#include "player/mci/media.h"
#include "player/mci/time_format.h"

namespace zanth {

enum class MciDeviceType { kWaveAudio, kSequencer, kCdAudio };
enum class MciMode { kNotReady, kStopped, kPlaying, kPaused };

class MciDevice final : public platform::PcmSource {
 public:
  // `media` may be null (a cdaudio device without a disc).
  MciDevice(MciDeviceType type, std::string alias, std::string file, std::unique_ptr<MciMedia> media);
  ~MciDevice() override;
  MciDevice(const MciDevice&) = delete;
  MciDevice& operator=(const MciDevice&) = delete;

  MciDeviceType Type() const { return type_; }
  const std::string& Alias() const { return alias_; }
  const std::string& File() const { return file_; }
  MciMedia* Media() const { return media_.get(); }
  bool HasMedia() const { return media_ != nullptr; }
  const MciTimeBase& TimeBase() const { return timeBase_; }

  MciTimeFormat timeFormat;

  MciMode Mode() const;
  uint64_t Position() const { return position_.load(); }
  uint64_t Length() const { return timeBase_.length; }

  // Plays from `from` to `to` (frames, from <= to <= Length()).
  void Play(uint64_t from, uint64_t to);
  // Plays on from where the device is to `to` (at least the position): a
  // device that plays or is paused goes on without a break.
  void PlayOn(uint64_t to);
  void Pause();
  void Resume();
  void Stop();
  void Seek(uint64_t frame);
  // Upkeep between commands and in waits: loads what playing will need next,
  // and stops the output once playing has ended.
  void Service();
  // How long the output takes to be heard.
  uint32_t LatencyMs() const { return output_ ? output_->LatencyMs() : 0; }

  size_t Render(int16_t* out, size_t frames) override;

 private:
  void StartOutput();
  void StopOutput();

  MciDeviceType type_;
  std::string alias_;
  std::string file_;
  std::unique_ptr<MciMedia> media_;
  MciTimeBase timeBase_;
  std::atomic<uint64_t> position_{0};
  std::atomic<uint64_t> playTo_{0};
  std::atomic<MciMode> mode_{MciMode::kStopped};
  bool outputRunning_ = false;  // the output pulls (interpreter's thread only)
  std::unique_ptr<platform::PcmOutput> output_;  // last: goes first, before what it renders
};

}  // namespace zanth
