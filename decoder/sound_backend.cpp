#include "decoder/sound_backend.h"

#include "decoder/clock.h"
#include "decoder/sound_track.h"
#include "decoder/zanth.h"
#include "platform/audio_headless.h"
#include "platform/audio_sdl.h"
#include "platform/backend.h"

namespace zanth {
namespace {

struct Installed {
  const SoundBackend* table = nullptr;
  uint32_t sdlSession = 0;  // the SDL audio session it was installed in
};

Installed& State() {
  static Installed installed;
  return installed;
}

bool IsSdlTable(const SoundBackend* table) {
  return table == &platform::SdlSoundBackend() || table == &platform::SdlRingSoundBackend();
}

// An SDL table installed before SDL was shut down has no devices behind it
// any more: once no track uses it, the next track chooses again.
void ForgetEndedSession() {
  Installed& s = State();
  if (s.table && IsSdlTable(s.table) && s.sdlSession != platform::SdlAudioSession() && OpenTrackCount() == 0)
    s.table = nullptr;
}

void Install(const SoundBackend& table) {
  State().table = &table;
  State().sdlSession = platform::SdlAudioSession();
}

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
  ForgetEndedSession();
  if (!State().table) Install(DefaultSoundBackend());
  return *State().table;
}

bool InstallSoundBackend(const SoundBackend& backend) {
  ForgetEndedSession();
  if (!State().table) Install(backend);
  return State().table == &backend;
}

}  // namespace zanth

bool ZanthSoundViaDirectSound(void* /*soundObject*/) {
  using namespace zanth;
  ForgetEndedSession();
  if (State().table) return State().table == &platform::SdlRingSoundBackend();
  // The ring back-end needs a sound device; in a headless run the sound is
  // consumed by the stand-in and the default stays.
  if (platform::ActiveBackend() != platform::Backend::kSdl || !platform::SdlAudioAvailable()) return false;
  Install(platform::SdlRingSoundBackend());
  return true;
}

void ZanthSoundWindow(void* window) { platform::SdlSoundWindow(window); }
