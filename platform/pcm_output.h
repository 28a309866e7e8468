#pragma once
// A PCM output: interleaved signed 16-bit frames that a source gives, played
// on a sound device of its own or, without one, taken at their real rate by
// the clock. Every output is a sound of its own, beside the sound back-ends
// of the decoder's tracks (platform/sound_backend.h).
//
// An output pulls from its source on a thread of its own: SDL's callback
// thread for a real device, or the headless writer's thread, which takes
// sound at its real rate by the clock. While the source has nothing to give
// (stopped, paused, ended) a device plays silence and the headless writer
// writes nothing.
//
// Headless, with ZANTH_AUDIO_CAPTURE=path set, everything a source gives is
// also written to a WAV file beside the capture, named after the output
// (platform/audio_capture.h, NamedCapturePath: group "song" and name "theme"
// under "out.wav" give "out_song_theme.wav"). An output that opens again
// under the same name in the same format appends to that file; in another
// format it starts anew.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class PcmSource {
 public:
  virtual ~PcmSource() = default;
  // Fills `out` with up to `frames` frames; returns the frames written.
  // Called on the output's thread with the output's lock held.
  virtual size_t Render(int16_t* out, size_t frames) = 0;
};

struct PcmFormat {
  uint32_t sampleRate = 44100;
  int channels = 2;  // 1 or 2
};

// What an output is called: `title` in the debug output ("<title> plays on
// an SDL audio device"), `captureGroup` and `captureName` in the name of its
// capture file.
struct PcmOutputName {
  std::string title;
  std::string captureGroup;
  std::string captureName;
};

class PcmOutput {
 public:
  virtual ~PcmOutput() = default;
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

// Holds an output's lock for its scope; a null output holds nothing.
class PcmOutputLock {
 public:
  explicit PcmOutputLock(PcmOutput* output) : output_(output) {
    if (output_) output_->Lock();
  }
  ~PcmOutputLock() {
    if (output_) output_->Unlock();
  }
  PcmOutputLock(const PcmOutputLock&) = delete;
  PcmOutputLock& operator=(const PcmOutputLock&) = delete;

 private:
  PcmOutput* output_;
};

// Opens an output for `source` (which must outlive it), stopped. With a
// window and a sound device it plays on an SDL audio device of its own;
// otherwise (headless, or no device) on the headless writer, which keeps
// the timing and writes the capture. Never null.
std::unique_ptr<PcmOutput> OpenPcmOutput(const PcmFormat& format, PcmSource& source, const PcmOutputName& name);

// The two outputs themselves (for OpenPcmOutput and tests): an SDL audio
// device (null, with SDL's reason in `error`, when none opens), and the
// headless writer with the capture named by `captureGroup` and `captureName`.
std::unique_ptr<PcmOutput> OpenSdlPcmOutput(const PcmFormat& format, PcmSource& source, std::string* error);
std::unique_ptr<PcmOutput> OpenHeadlessPcmOutput(const PcmFormat& format, PcmSource& source,
                                                 const std::string& captureGroup, const std::string& captureName);

}  // namespace platform
