// The native choice of sound back-end: SDL with a window, headless without.

#include "platform/sound_backend_choice.h"

#include "platform/audio_sdl.h"
#include "platform/backend.h"
#include "platform/debug_output.h"

namespace platform {
namespace {

// With a window but no sound device no track opens, so a file plays
// silently, its frames timed by the clock.
bool OpenNoTrack(BackendTrack*, uint32_t) {
  DebugOutput("No sound device - the file plays without its sound\r\n");
  return false;
}
void NoService() {}
void NoClose(BackendTrack*) {}
uint64_t NoPosition(BackendTrack*) { return 0; }
void NoReset(BackendTrack*) {}
void NoStop(BackendTrack*) {}
bool NoStart(BackendTrack*) { return false; }
void NoVolumeAndPan(BackendTrack*, int32_t, int32_t) {}

constexpr SoundBackend kNoDevice = {
    "none", OpenNoTrack, NoService, NoClose, NoPosition, NoReset, NoStop, NoStart, NoVolumeAndPan,
};

}  // namespace

const SoundBackend& ChooseSoundBackend(AudioClock clock) {
  // With a display, real sound when a device opens, else none. Headless runs
  // (no display, or asked for) consume the sound silently at its real rate.
  if (ActiveBackend() == Backend::kSdl) return SdlAudioAvailable() ? SdlSoundBackend() : kNoDevice;
  return HeadlessSoundBackend(clock);
}

const SoundBackend* ChooseRingSoundBackend() {
  // The ring back-end needs a sound device; in a headless run the sound is
  // consumed by the stand-in and the default stays.
  if (ActiveBackend() != Backend::kSdl || !SdlAudioAvailable()) return nullptr;
  return &SdlRingSoundBackend();
}

bool IsRingSoundBackend(const SoundBackend& table) { return &table == &SdlRingSoundBackend(); }

// The tables chosen for a window; the no-device one too, as a later SDL
// session may find a device.
bool PlaysInSoundSession(const SoundBackend& table) {
  return &table == &SdlSoundBackend() || &table == &SdlRingSoundBackend() || &table == &kNoDevice;
}

uint32_t SoundSession() { return SdlAudioSession(); }

void SoundWindow(void* window) { SdlSoundWindow(window); }

}  // namespace platform
