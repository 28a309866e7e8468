#include "decoder/sound_backend.h"

#include "decoder/clock.h"
#include "decoder/sound_track.h"
#include "decoder/zanth.h"
#include "platform/sound_backend_choice.h"

namespace zanth {
namespace {

struct Installed {
  const SoundBackend* table = nullptr;
  uint32_t session = 0;  // the sound session it was installed in
};

Installed& State() {
  static Installed installed;
  return installed;
}

// A table installed in a sound session that has ended (SDL shut down) has
// no devices behind it any more: once no track uses it, the next track
// chooses again.
void ForgetEndedSession() {
  Installed& s = State();
  if (s.table && platform::PlaysInSoundSession(*s.table) && s.session != platform::SoundSession() &&
      OpenTrackCount() == 0)
    s.table = nullptr;
}

void Install(const SoundBackend& table) {
  State().table = &table;
  State().session = platform::SoundSession();
}

}  // namespace

const SoundBackend& InstalledSoundBackend() {
  ForgetEndedSession();
  if (!State().table) Install(platform::ChooseSoundBackend(&ZanthMilliseconds));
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
  if (State().table) return platform::IsRingSoundBackend(*State().table);
  const SoundBackend* ring = platform::ChooseRingSoundBackend();
  if (!ring) return false;
  Install(*ring);
  return true;
}

void ZanthSoundWindow(void* window) { platform::SoundWindow(window); }
