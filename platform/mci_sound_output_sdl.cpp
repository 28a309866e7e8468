// The multimedia devices' output on a sound device: an SDL audio device of
// its own per open device, whose callback pulls from the source.

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/audio_sdl_device.h"
#include "platform/backend.h"
#include "platform/debug_output.h"
#include "platform/mci_sound_output.h"

namespace platform {
namespace {

// About 46 ms at 44.1 kHz: small enough that a position or a stop is heard
// at once, large enough to ride out a busy machine.
constexpr Uint16 kCallbackFrames = 2048;

// Owns one SDL audio device whose callback pulls from the source; Start, Stop, Lock and Unlock do
// nothing until Open has opened a device, because each of them checks Alive.
class SdlOutput final : public MciSoundOutput {
 public:
  SdlOutput(const MciSoundFormat& format, MciSoundSource& source) : format_(format), source_(source) {}

  ~SdlOutput() override { sdl_audio::CloseDevice(device_, session_); }

  bool Open(std::string* error) {
    if (!sdl_audio::Start()) {
      if (error) *error = sdl_audio::LastError();
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format_.sampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format_.channels);
    want.samples = kCallbackFrames;
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The session is recorded before the device opens, so that Alive can later tell whether this
    // device belongs to the SDL session that is still running.
    session_ = sdl_audio::Session();
    // With no allowed changes, SDL converts to exactly the requested rate, format and channels, so
    // the callback can rely on format_.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      if (error) *error = sdl_audio::LastError();
      return false;
    }
    // Latency is one device buffer: 2048 frames at 44100 Hz give 2048000 / 44100 = 46 ms, rounded
    // down.
    latencyMs_ = static_cast<uint32_t>(have.samples) * 1000u / format_.sampleRate;
    return true;
  }

  void Start() override {
    if (Alive()) SDL_PauseAudioDevice(device_, 0);
  }
  void Stop() override {
    if (Alive()) SDL_PauseAudioDevice(device_, 1);
  }
  void Lock() override {
    // SDL holds this same device lock while it runs Callback, so holding it keeps the source from
    // being rendered meanwhile.
    if (Alive()) SDL_LockAudioDevice(device_);
  }
  void Unlock() override {
    if (Alive()) SDL_UnlockAudioDevice(device_);
  }
  uint32_t LatencyMs() const override { return latencyMs_; }

 private:
  // A device of an ended SDL session is gone (SDL has been shut down).
  bool Alive() const { return device_ != 0 && session_ == sdl_audio::Session(); }

  static void Callback(void* userdata, Uint8* stream, int length) {
    auto* self = static_cast<SdlOutput*>(userdata);
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(self->format_.channels);
    const size_t frames = static_cast<size_t>(length) / frameBytes;
    auto* out = reinterpret_cast<int16_t*>(stream);
    size_t done = 0;
    while (done < frames) {
      // Render may return fewer frames than asked, so it is called again for the rest; zero means
      // it has nothing more to give.
      const size_t got = self->source_.Render(out + done * self->format_.channels, frames - done);
      if (got == 0) break;
      done += got;
    }
    // Whatever the source did not fill is zeroed as silence: 8192 bytes of stereo are 2048 frames,
    // and with 1500 got, the last 548 frames (2192 bytes) are cleared.
    std::memset(stream + done * frameBytes, 0, static_cast<size_t>(length) - done * frameBytes);
  }

  MciSoundFormat format_;
  MciSoundSource& source_;
  SDL_AudioDeviceID device_ = 0;
  uint32_t session_ = 0;
  uint32_t latencyMs_ = 0;
};

}  // namespace

std::unique_ptr<MciSoundOutput> OpenMciSdlOutput(const MciSoundFormat& format, MciSoundSource& source,
                                                 std::string* error) {
  auto output = std::make_unique<SdlOutput>(format, source);
  // A failed Open destroys the output here and leaves the reason in error.
  if (!output->Open(error)) return nullptr;
  return output;
}

std::unique_ptr<MciSoundOutput> OpenMciSoundOutput(const MciSoundFormat& format, MciSoundSource& source,
                                                   const std::string& name) {
  // Any other back end, or an SDL device that fails to open, falls through to the headless writer,
  // so the result is never null.
  if (ActiveBackend() == Backend::kSdl) {
    std::string error;
    if (auto output = OpenMciSdlOutput(format, source, &error)) {
      DebugOutput("Multimedia device " + name + " plays on an SDL audio device\r\n");
      return output;
    }
    DebugOutput("Multimedia device " + name + " has no sound device (" + error + "); it plays silently\r\n");
  }
  return OpenMciHeadlessOutput(format, source, name);
}

}  // namespace platform
