// The waveaudio device's media: one sound file.

#include "player/mci/media.h"
#include "player/mci/sound_file.h"

namespace zanth {
namespace {

// Plays a SoundFileReader as media and owns it; the sample rate, length, seeks and reads all go to
// the reader.
class WaveMedia final : public MciMedia {
 public:
  // Mono stays at 1 channel and any other count becomes 2, so Read always asks the reader for mono
  // or stereo output.
  explicit WaveMedia(std::unique_ptr<SoundFileReader> reader)
      : reader_(std::move(reader)), channels_(reader_->Channels() == 1 ? 1 : 2) {}

  uint32_t SampleRate() const override { return reader_->SampleRate(); }
  int Channels() const override { return channels_; }
  uint64_t LengthFrames() const override { return reader_->Frames(); }
  std::string Product() const override { return "Zanther waveaudio device (sound files)"; }
  void Seek(uint64_t frame) override { reader_->Seek(frame); }
  size_t Read(int16_t* out, size_t frames) override { return reader_->Read(out, frames, channels_); }

 private:
  std::unique_ptr<SoundFileReader> reader_;
  int channels_;
};

}  // namespace

// Reads the whole file, opens a decoder over the bytes as a file with a header (raw false), then
// checks the rate; each failure returns at once with text that names the file.
platform::ReadResult<std::unique_ptr<MciMedia>> OpenWaveMedia(const std::string& name) {
  platform::ReadResult<std::vector<uint8_t>> bytes = ReadMciFile(name);
  if (!bytes) return bytes.status();
  platform::ReadResult<std::unique_ptr<SoundFileReader>> opened = SoundFileReader::Open(bytes.take(), false);
  if (!opened)
    return platform::ReadStatus::Unsupported("The file '" + name +
                                             "' is not a sound file the waveaudio device can play (" +
                                             opened.status().message() + ").");
  std::unique_ptr<SoundFileReader> reader = opened.take();
  // A rate that libsndfile accepted may still be refused: only 1000 to 384000 Hz pass.
  if (reader->SampleRate() < 1000 || reader->SampleRate() > 384000)
    return platform::ReadStatus::Unsupported("The file '" + name +
                                             "' has a sample rate the waveaudio device cannot play (" +
                                             std::to_string(reader->SampleRate()) + " Hz).");
  return std::unique_ptr<MciMedia>(std::make_unique<WaveMedia>(std::move(reader)));
}

}  // namespace zanth
