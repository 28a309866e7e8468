#pragma once
// A plain tone of a given pitch and length on the sound output, as the
// system's beep makes it (a square wave).
//
// With the SDL back-end the tone is queued on its own audio device; headless
// it is written to the sound capture (ZANTH_AUDIO_CAPTURE, platform/
// audio_capture.h) as its own track 7 ("path_7.wav"), since files use
// tracks 0 to 6. The caller waits out the tone's length (keeping its window
// serviced) and then drops the handle, which ends the tone.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Tone {
 public:
  virtual ~Tone() = default;
};

// The capture track that headless tones go to.
constexpr int kToneCaptureTrack = 7;
// Pitches a tone can have; others give no tone.
constexpr uint32_t kToneLowestHz = 37;
constexpr uint32_t kToneHighestHz = 32767;
// The sample rate tones are made at.
constexpr uint32_t kToneSampleRate = 44100;
// The longest a tone sounds; a longer wait goes on in silence.
constexpr uint32_t kToneLongestMs = 60000;

// Starts the tone (at most kToneLongestMs of it); null when it cannot sound (pitch out of range, no sound
// device, or headless without a capture), and the caller just waits.
std::unique_ptr<Tone> StartTone(uint32_t frequencyHz, uint32_t durationMs);

// The tone's samples: 16-bit signed mono at kToneSampleRate, a square wave
// at a quarter of full scale, whole half-periods where the pitch allows.
std::vector<int16_t> ToneSamples(uint32_t frequencyHz, uint32_t durationMs);

}  // namespace platform
