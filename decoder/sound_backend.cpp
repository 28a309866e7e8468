#include "decoder/sound_backend.h"

#include "decoder/clock.h"
#include "decoder/sound_track.h"
#include "decoder/zanth.h"
#include "platform/audio_headless.h"
#include "platform/audio_sdl.h"
#include "platform/backend.h"
#include "platform/debug_output.h"

namespace zanth {
namespace {

// With a window but no sound device no track opens, so a file plays
// silently, its frames timed by the clock.
bool OpenNoTrack(BackendTrack*, uint32_t) {
  platform::DebugOutput("No sound device - the file plays without its sound\r\n");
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

struct Installed {
  const SoundBackend* table = nullptr;
  uint32_t sdlSession = 0;  // the SDL audio session it was installed in
};

Installed& State() {
  static Installed installed;
  return installed;
}

// The tables chosen for a window; the no-device one too, as a later SDL
// session may find a device.
bool IsSdlTable(const SoundBackend* table) {
  return table == &platform::SdlSoundBackend() || table == &platform::SdlRingSoundBackend() || table == &kNoDevice;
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
  // With a display, real sound when a device opens, else none. Headless runs
  // (no display, or asked for) consume the sound silently at its real rate.
  if (platform::ActiveBackend() == platform::Backend::kSdl) {
    return platform::SdlAudioAvailable() ? platform::SdlSoundBackend() : kNoDevice;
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
