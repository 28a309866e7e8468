// A PCM output on a sound device: an SDL audio device of its own, whose
// callback pulls from the source; and the choice between it and the
// headless writer.

#include <SDL.h>

#include <cstring>

#include "platform/audio_sdl_device.h"
#include "platform/backend.h"
#include "platform/debug_output.h"
#include "platform/pcm_output.h"

namespace platform {
namespace {

// About 46 ms at 44.1 kHz: small enough that a position or a stop is heard
// at once, large enough to ride out a busy machine.
constexpr uint16_t kCallbackFrames = 2048;

class SdlOutput final : public PcmOutput {
 public:
  SdlOutput(const PcmFormat& format, PcmSource& source) : format_(format), source_(source) {}

  ~SdlOutput() override { sdl_audio::CloseDevice(device_, session_); }

  bool Open(std::string* error) {
    if (!sdl_audio::Start()) {
      if (error) *error = sdl_audio::LastError();
      return false;
    }
    sdl_audio::DeviceRequest request;
    request.sampleRate = format_.sampleRate;
    request.channels = static_cast<uint8_t>(format_.channels);
    request.format = AUDIO_S16SYS;
    request.frames = kCallbackFrames;
    request.callback = &SdlOutput::Callback;
    request.userdata = this;
    uint16_t frames = 0;
    session_ = sdl_audio::Session();
    device_ = sdl_audio::OpenDevice(request, &frames);
    if (device_ == 0) {
      if (error) *error = sdl_audio::LastError();
      return false;
    }
    latencyMs_ = static_cast<uint32_t>(frames) * 1000u / format_.sampleRate;
    return true;
  }

  void Start() override {
    if (Alive()) SDL_PauseAudioDevice(device_, 0);
  }
  void Stop() override {
    if (Alive()) SDL_PauseAudioDevice(device_, 1);
  }
  void Lock() override {
    if (Alive()) SDL_LockAudioDevice(device_);
  }
  void Unlock() override {
    if (Alive()) SDL_UnlockAudioDevice(device_);
  }
  uint32_t LatencyMs() const override { return latencyMs_; }

 private:
  // A device of an ended SDL session is gone (SDL has been shut down).
  bool Alive() const { return device_ != 0 && session_ == sdl_audio::Session(); }

  static void SDLCALL Callback(void* userdata, Uint8* stream, int length) {
    auto* self = static_cast<SdlOutput*>(userdata);
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(self->format_.channels);
    const size_t frames = static_cast<size_t>(length) / frameBytes;
    auto* out = reinterpret_cast<int16_t*>(stream);
    size_t done = 0;
    while (done < frames) {
      const size_t got = self->source_.Render(out + done * self->format_.channels, frames - done);
      if (got == 0) break;
      done += got;
    }
    std::memset(stream + done * frameBytes, 0, static_cast<size_t>(length) - done * frameBytes);
  }

  PcmFormat format_;
  PcmSource& source_;
  SDL_AudioDeviceID device_ = 0;
  uint32_t session_ = 0;
  uint32_t latencyMs_ = 0;
};

}  // namespace

std::unique_ptr<PcmOutput> OpenSdlPcmOutput(const PcmFormat& format, PcmSource& source, std::string* error) {
  auto output = std::make_unique<SdlOutput>(format, source);
  if (!output->Open(error)) return nullptr;
  return output;
}

std::unique_ptr<PcmOutput> OpenPcmOutput(const PcmFormat& format, PcmSource& source, const PcmOutputName& name) {
  if (ActiveBackend() == Backend::kSdl) {
    std::string error;
    if (auto output = OpenSdlPcmOutput(format, source, &error)) {
      DebugOutput(name.title + " plays on an SDL audio device\r\n");
      return output;
    }
    DebugOutput(name.title + " has no sound device (" + error + "); it plays silently\r\n");
  }
  return OpenHeadlessPcmOutput(format, source, name.captureGroup, name.captureName);
}

}  // namespace platform
