#include "decoder/sound_backend.h"

#include "decoder/clock.h"
#include "platform/audio_headless.h"
#include "platform/audio_sdl.h"
#include "platform/backend.h"

namespace zanth {
namespace {

const SoundBackend* g_installed = nullptr;

// The one place that picks the default back-end for this machine.
const SoundBackend& DefaultSoundBackend() {
  // With a display, real sound when a device opens; otherwise (and in
  // headless runs) the sound is consumed silently at its real rate.
  if (platform::ActiveBackend() == platform::Backend::kSdl && platform::SdlAudioAvailable()) {
    return platform::SdlSoundBackend();
  }
  return platform::HeadlessSoundBackend(&ZanthMilliseconds);
}

}  // namespace

const SoundBackend& InstalledSoundBackend() {
  if (!g_installed) g_installed = &DefaultSoundBackend();
  return *g_installed;
}

bool InstallSoundBackend(const SoundBackend& backend) {
  if (!g_installed) g_installed = &backend;
  return g_installed == &backend;
}

}  // namespace zanth
