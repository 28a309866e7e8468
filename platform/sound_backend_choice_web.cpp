// The web build's choice of sound back-end: the page's AudioWorklet device
// (platform/audio_web.h), which opens a track when it can play it; otherwise
// the file is timed by the clock. There is one kind of device in a browser,
// and its session lasts as long as the page.

#include "platform/audio_web.h"
#include "platform/sound_backend_choice.h"

namespace platform {

const SoundBackend& ChooseSoundBackend(AudioClock /*clock*/) { return WebSoundBackend(); }

const SoundBackend* ChooseRingSoundBackend() { return nullptr; }

bool IsRingSoundBackend(const SoundBackend& /*table*/) { return false; }

bool PlaysInSoundSession(const SoundBackend& /*table*/) { return false; }

uint32_t SoundSession() { return 1; }

void SoundWindow(void* /*window*/) {}

}  // namespace platform
