#include "decoder/sound_backend.h"

#include "decoder/clock.h"
#include "platform/audio_headless.h"
#include "platform/backend.h"

namespace zanth {
namespace {

const SoundBackend* g_installed = nullptr;

// The one place that picks the default back-end for this machine.
const SoundBackend& DefaultSoundBackend() {
  switch (platform::ActiveBackend()) {
    case platform::Backend::kSdl:
      // No SDL audio back-end yet: sound is consumed silently at its rate.
    case platform::Backend::kHeadless:
      break;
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
