/*
 * Runs one open device. The interpreter's thread changes its mode, position and play end, while
 * the output's thread pulls sound through Render. The three atomics carry that state between the
 * threads, and changes that must land together are made under a PcmOutputLock on the output. Play
 * readies the media with Prepare before the output starts, and Service calls Prepare again while
 * playing. A device without media is not ready, and its moving commands return at once.
 */
#include "player/mci/device.h"

#include <algorithm>

namespace zanth {

MciDevice::MciDevice(MciDeviceType type, std::string alias, std::string file, std::unique_ptr<MciMedia> media)
    : timeFormat(type == MciDeviceType::kCdAudio ? MciTimeFormat::kMsf : MciTimeFormat::kMilliseconds),
      type_(type),
      alias_(std::move(alias)),
      file_(std::move(file)),
      media_(std::move(media)) {
  if (!media_) {
    mode_ = MciMode::kNotReady;
    return;
  }
  timeBase_.sampleRate = media_->SampleRate();
  // Two bytes per channel for 16-bit samples, so stereo gives 4 bytes a frame.
  timeBase_.bytesPerFrame = static_cast<uint32_t>(media_->Channels()) * 2;
  timeBase_.trackStarts = media_->TrackStarts();
  timeBase_.length = media_->LengthFrames();
  platform::PcmFormat format;
  format.sampleRate = media_->SampleRate();
  format.channels = media_->Channels();
  // The device itself is the output's source, so the output must stop pulling before the device's
  // members go away.
  output_ = platform::OpenPcmOutput(format, *this, {"Multimedia device " + alias_, "mci", alias_});
}

MciDevice::~MciDevice() {
  // The output is stopped and released here, before the media and the other members Render reads
  // are destroyed.
  if (output_) output_->Stop();
  output_.reset();
}

void MciDevice::StartOutput() {
  output_->Start();
  outputRunning_ = true;
}

void MciDevice::StopOutput() {
  // Only stops an output this device started, so stopping a stopped device leaves the output
  // alone.
  if (!outputRunning_) return;
  output_->Stop();
  outputRunning_ = false;
}

MciMode MciDevice::Mode() const { return mode_.load(); }

void MciDevice::Play(uint64_t from, uint64_t to) {
  if (!media_) return;
  // Prepare runs before the lock is taken; the seek, position, end and mode then change together
  // under it.
  media_->Prepare(from, to, output_.get());
  {
    platform::PcmOutputLock lock(output_.get());
    media_->Seek(from);
    position_ = from;
    playTo_ = to;
    // An empty range such as 500 to 500 leaves the device stopped, and the output is not started.
    mode_ = from < to ? MciMode::kPlaying : MciMode::kStopped;
  }
  if (mode_ == MciMode::kPlaying) StartOutput();
}

// The output stops first, so that what was due until now is played and the
// position is where the sound stopped.
void MciDevice::PlayOn(uint64_t to) {
  if (!media_) return;
  const MciMode mode = mode_.load();
  if (mode != MciMode::kPlaying && mode != MciMode::kPaused) {
    // From a stopped device, play starts at the position but never beyond `to`. For example,
    // playing on to 0 from frame 1000 becomes Play(0, 0), an empty range that leaves the device
    // stopped at frame 0.
    Play(std::min(position_.load(), to), to);
    return;
  }
  {
    platform::PcmOutputLock lock(output_.get());
    // The end is never set behind the position; Render would otherwise find it passed and stop at
    // once.
    playTo_ = std::max(to, position_.load());
    mode_ = MciMode::kPlaying;
  }
  StartOutput();
}

void MciDevice::Pause() {
  if (mode_ != MciMode::kPlaying) return;
  StopOutput();
  platform::PcmOutputLock lock(output_.get());
  // Checked again under the lock, because the output's thread may have stopped a finished play
  // meanwhile, and that must not become paused.
  if (mode_ == MciMode::kPlaying) mode_ = MciMode::kPaused;
}

void MciDevice::Resume() {
  if (mode_ != MciMode::kPaused) return;
  {
    platform::PcmOutputLock lock(output_.get());
    mode_ = MciMode::kPlaying;
  }
  StartOutput();
}

void MciDevice::Stop() {
  if (!media_) return;
  StopOutput();
  platform::PcmOutputLock lock(output_.get());
  mode_ = MciMode::kStopped;
}

void MciDevice::Seek(uint64_t frame) {
  if (!media_) return;
  // Stops first, so a playing device stays stopped at the new frame.
  Stop();
  platform::PcmOutputLock lock(output_.get());
  media_->Seek(frame);
  position_ = frame;
}

void MciDevice::Service() {
  if (!media_) return;
  const MciMode mode = mode_.load();
  // While playing, loads ahead from the current position to the end of the play.
  if (mode == MciMode::kPlaying) media_->Prepare(position_, playTo_, output_.get());
  // Playing ended on the output's thread; the device need not run on.
  if (mode == MciMode::kStopped) StopOutput();
}

size_t MciDevice::Render(int16_t* out, size_t frames) {
  if (mode_.load() != MciMode::kPlaying) return 0;
  const uint64_t position = position_.load(), to = playTo_.load();
  // Past the end, the mode goes to stopped here on the output's thread; Service then stops the
  // output.
  if (position >= to) {
    mode_ = MciMode::kStopped;
    return 0;
  }
  // For example, a pull of 512 frames with 300 left before the end asks the media for 300.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(frames, to - position));
  const size_t got = media_->Read(out, want);
  position_ = position + got;
  // A short read ends playing only when the media is not waiting for more data; otherwise the next
  // pull tries again.
  if (position + got >= to || (got < want && !media_->Waiting())) mode_ = MciMode::kStopped;
  return got;
}

}  // namespace zanth
