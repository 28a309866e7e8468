#pragma once
// Sound output of the multimedia command devices (waveaudio, sequencer,
// cdaudio): one output per open device, apart from the sound back-ends of the
// decoder's tracks.
//
// An output pulls interleaved signed 16-bit frames from its source on a
// thread of its own: SDL's callback thread for a real device, or the
// headless writer's thread, which takes sound at its real rate by the clock.
// While the source has nothing to give (stopped, paused, ended) a device
// plays silence and the headless writer writes nothing.
//
// Headless, with ZANTH_AUDIO_CAPTURE=path set, everything a source gives is
// also written to a WAV file beside the capture: `path` with "_mci_" and the
// output's name before the extension ("out.wav", "music" ->
// "out_mci_music.wav"). An output that opens again under the same name in
// the same format appends to that file; in another format it starts anew.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class MciSoundSource {
 public:
  virtual ~MciSoundSource() = default;
  // Fills `out` with up to `frames` frames; returns the frames written.
  // Called on the output's thread with the output's lock held.
  virtual size_t Render(int16_t* out, size_t frames) = 0;
};

struct MciSoundFormat {
  uint32_t sampleRate = 44100;
  int channels = 2;  // 1 or 2
};

class MciSoundOutput {
 public:
  virtual ~MciSoundOutput() = default;
  // Starts and stops pulling from the source. A stopped output pulls nothing.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // The lock the output holds while it pulls; whoever changes what the
  // source renders takes it first.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // How long sound handed to the output takes to be heard (the device's
  // buffer); 0 for the headless writer.
  virtual uint32_t LatencyMs() const = 0;
};

class MciOutputLock {
 public:
  explicit MciOutputLock(MciSoundOutput* output) : output_(output) {
    if (output_) output_->Lock();
  }
  ~MciOutputLock() {
    if (output_) output_->Unlock();
  }
  MciOutputLock(const MciOutputLock&) = delete;
  MciOutputLock& operator=(const MciOutputLock&) = delete;

 private:
  MciSoundOutput* output_;
};

// Opens an output for `source` (which must outlive it), stopped. With a
// window and a sound device it plays on its own SDL audio device; otherwise
// (headless, or no device) on the headless writer, which keeps the timing
// and writes the capture. `name` names the capture file. Never null.
std::unique_ptr<MciSoundOutput> OpenMciSoundOutput(const MciSoundFormat& format, MciSoundSource& source,
                                                   const std::string& name);

// The capture file of output `name` under capture path `path`: `path` with
// "_mci_" and the name before the extension. The name is kept to letters,
// digits, "-" and "_" (others become "_") and shortened so that the file's
// own name stays within NAME_MAX; when either changed it, "." and 16
// hexadecimal digits of a hash of the name as given follow it, so two names
// never share a file (a name kept as it was holds no ".").
std::string MciCapturePath(const std::string& path, const std::string& name);

// The outputs themselves, for tests.
std::unique_ptr<MciSoundOutput> OpenMciSdlOutput(const MciSoundFormat& format, MciSoundSource& source,
                                                 std::string* error);
std::unique_ptr<MciSoundOutput> OpenMciHeadlessOutput(const MciSoundFormat& format, MciSoundSource& source,
                                                      const std::string& name);

}  // namespace platform
