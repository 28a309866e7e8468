#pragma once
// The installed sound back-end. The table itself (platform/sound_backend.h)
// lives below the decoder so that the platform's back-ends implement it
// without knowing the decoder.

#include "platform/sound_backend.h"

namespace zanth {

using platform::BackendTrack;
using platform::SoundBackend;
using platform::TrackFormat;

// The installed table. When none is installed yet, the default for this
// machine is installed first (the SDL audio back-end with a display and a
// sound device that opens, the headless one otherwise).
const SoundBackend& InstalledSoundBackend();

// Installs a table unless one is installed already; returns whether `backend`
// is now the installed one. A table stays installed for the rest of the run,
// except an SDL one after SDL was shut down (platform::ShutdownBackend): when
// no track is open any more, the next track chooses again.
bool InstallSoundBackend(const SoundBackend& backend);

}  // namespace zanth
