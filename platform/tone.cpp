/*
 * Makes a square-wave tone and plays it. With the SDL back-end it goes on a queued device of its
 * own, which the returned SdlTone closes when dropped. Headless, the samples are written at once
 * to the capture track and an empty CapturedTone is returned. StartTone checks pitch and length,
 * clamps the length, builds the samples with ToneSamples and then picks the path.
 */
#include "platform/tone.h"

#include <SDL.h>

#include <algorithm>

#include "platform/audio_capture.h"
#include "platform/audio_sdl_device.h"
#include "platform/backend.h"

namespace platform {
namespace {

class SdlTone : public Tone {
 public:
  SdlTone(SDL_AudioDeviceID device, uint32_t session) : device_(device), session_(session) {}
  ~SdlTone() override { sdl_audio::CloseDevice(device_, session_); }

 private:
  SDL_AudioDeviceID device_;
  uint32_t session_;
};

class CapturedTone : public Tone {};

std::unique_ptr<Tone> StartSdlTone(const std::vector<int16_t>& samples) {
  if (!sdl_audio::Start()) return nullptr;
  sdl_audio::DeviceRequest request;
  request.sampleRate = kToneSampleRate;
  request.channels = 1;
  request.format = AUDIO_S16SYS;
  request.frames = 1024;
  request.callback = nullptr;  // queued
  const SDL_AudioDeviceID device = sdl_audio::OpenDevice(request);
  if (device == 0) return nullptr;
  auto tone = std::make_unique<SdlTone>(device, sdl_audio::Session());
  // The tone is made before queueing, so a failed queue still closes the device as tone goes out
  // of scope.
  if (SDL_QueueAudio(device, samples.data(), Uint32(samples.size() * sizeof(int16_t))) != 0) return nullptr;
  SDL_PauseAudioDevice(device, 0);
  return tone;
}

}  // namespace

std::vector<int16_t> ToneSamples(uint32_t frequencyHz, uint32_t durationMs) {
  // 100 ms gives 44100 * 100 / 1000 = 4410 samples; a frequency of 0 leaves them all silent.
  const size_t count = size_t(uint64_t(kToneSampleRate) * durationMs / 1000);
  std::vector<int16_t> samples(count, 0);
  if (frequencyHz == 0) return samples;
  constexpr int16_t kLevel = 8192;
  // The sign follows the phase in sample x frequency / rate half-periods,
  // so the pitch is right on average even where a period is not a whole
  // number of samples.
  for (size_t i = 0; i < count; ++i) {
    // At 441 Hz this is i * 882 / 44100 = i / 50, so the sign flips every 50 samples: a 100-sample
    // period, which is 441 Hz.
    const uint64_t halfPeriods = uint64_t(i) * frequencyHz * 2 / kToneSampleRate;
    samples[i] = (halfPeriods & 1) ? int16_t(-kLevel) : kLevel;
  }
  return samples;
}

std::unique_ptr<Tone> StartTone(uint32_t frequencyHz, uint32_t durationMs) {
  if (frequencyHz < kToneLowestHz || frequencyHz > kToneHighestHz || durationMs == 0) return nullptr;
  const std::vector<int16_t> samples = ToneSamples(frequencyHz, std::min(durationMs, kToneLongestMs));
  if (ActiveBackend() == Backend::kSdl) return StartSdlTone(samples);
  std::shared_ptr<AudioCapture> capture = OpenAudioCapture(kToneCaptureTrack, kToneSampleRate, 1, 16);
  if (!capture) return nullptr;
  AudioCaptureWriteSamples(*capture, samples.data(), samples.size());
  return std::make_unique<CapturedTone>();
}

}  // namespace platform
